// lumora-tool script: compile item scripts as the game does (check) and run them with a
// printing DebugLog (run). Both declare the game's whole host-function catalogue from the list
// the game declares from, so a script compiles here exactly when it compiles in the game.

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "script/engine.h"
#include "story/host_declarations.h"
#include "tools/commands.h"

namespace {

using lumora::script::TScriptEngine;
using lumora::script::TScriptValue;
using lumora::script::TScriptValueKind;

bool ReadSource(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// For check: every host function is known to the compiler; nothing runs.
void DeclareForCheck(TScriptEngine& engine) {
    DeclareHostFunctions(engine,
                         [](const std::string&) { return lumora::script::THostFunction{}; });
}

// For run: DebugLog prints its text; a call of any other host function, which would act on a
// game that is not here, is noted once on stderr and returns 0 / "".
void DeclareForRun(TScriptEngine& engine) {
    auto noted = std::make_shared<std::set<std::string>>();
    DeclareHostFunctions(engine, [noted](const std::string& name) {
        return [noted, name](lumora::script::THostCall&) {
            if (noted->insert(name).second)
                std::cerr << "note: " << name
                          << " has no game to act on here; it returns 0 or ''\n";
        };
    });
    engine.BindHostFunction(
        "DebugLog", [](lumora::script::THostCall& call) { std::cout << call.Str(0) << '\n'; });
    engine.BindHostFunction("ClearLog", [](lumora::script::THostCall&) {});
}

// Compiles one file, printing its messages as "file:line:col: message"; returns the bytecode.
bool CompileFile(TScriptEngine& engine, const std::string& path, std::ostream& out,
                 std::string& bytecode, bool lengthIsError) {
    std::string source;
    if (!ReadSource(path, source)) {
        out << path << ": cannot read the file\n";
        return false;
    }
    auto result = engine.Compile(source);
    // The game reports an over-long source as an error even when it compiles.
    bool tooLong = source.size() > 16383;
    if (tooLong)
        out << path << ":0:0: Source code TOO LONG : it must not exceed 16384 characters.\n";
    for (const auto& m : result.messages)
        out << path << ':' << m.line << ':' << m.col << ": " << m.text << '\n';
    bytecode = std::move(result.bytecode);
    return result.success && !(tooLong && lengthIsError);
}

int Check(const std::vector<std::string>& files) {
    TScriptEngine engine;
    DeclareForCheck(engine);
    bool ok = true;
    for (const auto& f : files) {
        std::string code;
        ok = CompileFile(engine, f, std::cout, code, true) && ok;
    }
    return ok ? 0 : 1;
}

bool MakeArgs(const std::vector<TScriptValueKind>& kinds, const std::vector<std::string>& texts,
              std::vector<TScriptValue>& args) {
    if (kinds.size() != texts.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        int64_t v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        bool isInt = !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
        if (kinds[i] == TScriptValueKind::Integer || kinds[i] == TScriptValueKind::Boolean) {
            if (!isInt) return false;
            args.push_back(TScriptValue::Int(v));
        } else if (kinds[i] == TScriptValueKind::Real) {
            double d = 0;
            auto rd = std::from_chars(t.data(), t.data() + t.size(), d);
            if (rd.ec != std::errc()) return false;
            args.push_back(TScriptValue::Real(d));
        } else {
            args.push_back(TScriptValue::Str(t));
        }
    }
    return true;
}

int RuntimeFailure(const TScriptEngine& engine) {
    std::cout.flush();
    std::cerr << engine.LastError().text << '\n';
    return 2;
}

int Run(const std::string& file, const std::vector<std::string>& call) {
    TScriptEngine engine;
    DeclareForRun(engine);
    engine.KeepGlobals(true);  // the called procedure sees what the main body set
    std::string code;
    if (!CompileFile(engine, file, std::cerr, code, false)) return 1;
    if (!engine.LoadData(code)) {
        std::cerr << file << ": " << engine.LoadError() << '\n';
        return 1;
    }
    if (!engine.RunMain()) return RuntimeFailure(engine);
    if (call.empty()) return 0;
    std::string name = call[0];
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    int proc = engine.FindProcedure(name);
    if (proc < 0) {
        std::cout.flush();
        std::cerr << file << ": no procedure " << call[0] << '\n';
        return 1;
    }
    std::vector<TScriptValue> args;
    std::vector<std::string> texts(call.begin() + 1, call.end());
    if (!MakeArgs(engine.ProcedureParams(proc), texts, args)) {
        std::cout.flush();
        std::cerr << file << ": arguments do not match " << call[0] << '\n';
        return 1;
    }
    if (!engine.RunProcedure(proc, args)) return RuntimeFailure(engine);
    return 0;
}

}  // namespace

void AddScriptCommand(CLI::App& app) {
    auto* command = app.add_subcommand("script", "item scripts: check and run");
    command->require_subcommand(1);

    auto* check = command->add_subcommand("check", "compile scripts and print their messages");
    auto files = std::make_shared<std::vector<std::string>>();
    check->add_option("files", *files, "script sources")->required();
    check->callback([files] {
        int rc = Check(*files);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });

    auto* run =
        command->add_subcommand("run", "compile a script, run its main body and a procedure");
    auto file = std::make_shared<std::string>();
    auto call = std::make_shared<std::vector<std::string>>();
    run->add_option("file", *file, "script source")->required();
    run->add_option("--call", *call, "procedure name followed by its arguments")->expected(1, -1);
    run->callback([file, call] {
        int rc = Run(*file, *call);
        std::cout.flush();
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}
