// Bytecode loading: raw bytes must be refused or load and run within the work bound. An input
// that compiles as a source is also loaded as its own bytecode with one byte changed and cut
// short, so that text seeds reach the verifier behind the checksum too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/engine.h"

namespace {

void LoadAndRun(lumora::script::TScriptEngine& engine, std::string_view blob) {
    if (engine.LoadData(blob)) engine.RunMain();
}

uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// One engine for every input, as the game keeps one: each load replaces the program and each
// run starts from fresh globals, and declaring the host anew for every input halved the speed.
lumora::script::TScriptEngine& Engine() {
    using namespace lumora::script;
    static const std::unique_ptr<TScriptEngine> engine = [] {
        auto made = std::make_unique<TScriptEngine>();
        made->DeclareHostFunction("procedure DebugLog(messageText : string);", {});
        TScriptLimits limits;
        limits.maxSteps = 20000;
        limits.maxCallDepth = 64;
        made->SetLimits(limits);
        return made;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::script;
    TScriptEngine& engine = Engine();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    LoadAndRun(engine, input);
    TCompileResult r = engine.Compile(input);
    if (!r.success) return 0;
    LoadAndRun(engine, r.bytecode);
    uint32_t h = Hash(input);
    std::string changed = r.bytecode;
    changed[h % changed.size()] ^= static_cast<char>(1 + (h >> 24) % 255);
    LoadAndRun(engine, changed);
    LoadAndRun(engine, std::string_view(r.bytecode).substr(0, h % r.bytecode.size()));
    return 0;
}
