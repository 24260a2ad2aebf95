#include "story/host_binding.h"

#include <set>

#include "base/log.h"

void Bind(lumora::script::TScriptEngine& engine, const char* name,
          lumora::script::THostFunction fn) {
    if (!engine.BindHostFunction(name, std::move(fn))) {
        Log.LogError(std::string("Host function not declared: ") + name, "RegisterFunctions");
    }
}

namespace {

std::set<std::string>& Said() {
    static std::set<std::string> said;
    return said;
}

}  // namespace

void SayNotAvailableYet(const std::string& name) {
    // insert reports true only for a name not yet in the set, so the warning appears once per name
    // until the set is cleared.
    if (Said().insert(name).second)
        Log.LogWarning(name + " is not available yet", "PROCESS_FUNCTION");
}

void ForgetNotAvailableNotices() {
    Said().clear();
}

lumora::script::THostFunction NotAvailableYet(const std::string& name,
                                              lumora::script::TScriptValue unknown) {
    return [name, unknown](lumora::script::THostCall& call) {
        SayNotAvailableYet(name);
        // A Boolean is read from the integer field, where nonzero gives true; None returns
        // nothing.
        switch (unknown.kind) {
            case lumora::script::TScriptValueKind::Integer:
                call.ReturnInt(unknown.integer);
                break;
            case lumora::script::TScriptValueKind::Real:
                call.ReturnReal(unknown.real);
                break;
            case lumora::script::TScriptValueKind::String:
                call.ReturnStr(unknown.text);
                break;
            case lumora::script::TScriptValueKind::Boolean:
                call.ReturnBool(unknown.integer != 0);
                break;
            case lumora::script::TScriptValueKind::None:
                break;
        }
    };
}
