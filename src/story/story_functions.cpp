// Host functions on the story: the profile's numbered and named story variables, and the
// navigation between locations and screen sets.

#include "story/host_binding.h"
#include "story/host_functions.h"
#include "story/script_text.h"
#include "world/profile.h"

using lumora::script::THostCall;

namespace {

bool ValidGlobal(int64_t id) {
    return id >= 0 && id < MAX_GLOBAL_VARS;
}

// Runs `action` on the current profile; without one, `none` answers.
void OnProfile(lumora::script::TScriptEngine& e, const char* name,
               std::function<void(TProfile&, THostCall&)> action,
               std::function<void(THostCall&)> none = {}) {
    Bind(e, name, [action, none](THostCall& c) {
        if (TProfile* profile = CurrentProfile()) {
            action(*profile, c);
        } else if (none) {
            none(c);
        }
    });
}

void RegisterStoryVariables(lumora::script::TScriptEngine& e) {
    OnProfile(e, "SetGlobalVariableValue", [](TProfile& p, THostCall& c) {
        if (ValidGlobal(c.Int(0))) p.variable[c.Int(0)].floatValue = static_cast<float>(c.Real(1));
    });
    OnProfile(
        e, "GetGlobalVariableValue",
        [](TProfile& p, THostCall& c) {
            c.ReturnReal(ValidGlobal(c.Int(0)) ? p.variable[c.Int(0)].floatValue : 0.0);
        },
        [](THostCall& c) { c.ReturnReal(0); });
    OnProfile(e, "SetGlobalVariableString", [](TProfile& p, THostCall& c) {
        if (ValidGlobal(c.Int(0))) p.variable[c.Int(0)].stringValue = StoredText(c.Str(1));
    });
    OnProfile(
        e, "GetGlobalVariableString",
        [](TProfile& p, THostCall& c) {
            c.ReturnStr(ValidGlobal(c.Int(0)) ? p.variable[c.Int(0)].stringValue.View() : "");
        },
        [](THostCall& c) { c.ReturnStr(""); });
    OnProfile(e, "SetGlobalFriendlyValue", [](TProfile& p, THostCall& c) {
        const int id = p.AddFriendlyVariableID(StoredText(c.Str(0)));
        if (id >= 0) p.friendlyVariable[id].floatValue = static_cast<float>(c.Real(1));
    });
    OnProfile(
        e, "GetGlobalFriendlyValue",
        [](TProfile& p, THostCall& c) {
            const int id = p.GetFriendlyVariableID(StoredText(c.Str(0)));
            c.ReturnReal(id >= 0 ? p.friendlyVariable[id].floatValue : 0.0);
        },
        [](THostCall& c) { c.ReturnReal(0); });
    OnProfile(e, "SetGlobalFriendlyString", [](TProfile& p, THostCall& c) {
        const int id = p.AddFriendlyVariableID(StoredText(c.Str(0)));
        if (id >= 0) p.friendlyVariable[id].stringValue = StoredText(c.Str(1));
    });
    OnProfile(
        e, "GetGlobalFriendlyString",
        [](TProfile& p, THostCall& c) {
            const int id = p.GetFriendlyVariableID(StoredText(c.Str(0)));
            c.ReturnStr(id >= 0 ? p.friendlyVariable[id].stringValue.View() : "");
        },
        [](THostCall& c) { c.ReturnStr(""); });
}

}  // namespace

void RegisterStoryFunctions(lumora::script::TScriptEngine& engine) {
    RegisterStoryVariables(engine);
}
