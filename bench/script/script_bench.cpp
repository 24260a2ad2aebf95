// Script engine benchmark against lua5.4, measured in the same run:
//   1. the six shared workloads, each repeated until Lua needs at least half a second, with the
//      ratio of our time to Lua's and their median;
//   2. compiling a large generated source of item scripts against Lua compiling (load) a Lua source
//      of the same size;
//   3. the cost of raising an event: load, look up, call with two strings, return.
// Usage: script_bench [workload folder]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumora::script::TScriptEngine;
using lumora::script::TScriptValue;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Wall time of a shell command with its output discarded.
double TimeCommand(const std::string& command) {
    auto start = Clock::now();
    int rc = std::system((command + " > /dev/null").c_str());
    if (rc != 0) std::fprintf(stderr, "command failed: %s\n", command.c_str());
    return Seconds(start);
}

double LuaRuns(const std::filesystem::path& file, int times) {
    return TimeCommand("lua5.4 -e \"for i = 1, " + std::to_string(times) + " do dofile('" +
                       file.string() + "') end\"");
}

double OurRuns(const std::string& source, int times, std::string& output) {
    TScriptEngine engine;
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);",
                               [&output](lumora::script::THostCall& c) { output = c.Str(0); });
    lumora::script::TScriptLimits unbounded;
    unbounded.maxSteps = 0;
    engine.SetLimits(unbounded);
    auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        auto compiled = engine.Compile(source);
        if (!compiled.success || !engine.LoadData(compiled.bytecode) || !engine.RunMain()) {
            std::fprintf(stderr, "workload failed\n");
            return 0;
        }
    }
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Workloads(const std::filesystem::path& dir) {
    const char* names[] = {"bench_int_loop", "bench_array_nested", "bench_string_ops",
                           "bench_fib",      "bench_proc_calls",   "bench_real_math"};
    std::vector<double> ratios;
    std::printf("%-20s %6s %10s %10s %8s\n", "workload", "times", "ours s", "lua s", "ratio");
    for (const char* name : names) {
        std::filesystem::path pas = dir / (std::string(name) + ".pas");
        std::filesystem::path lua = dir / (std::string(name) + ".lua");
        std::string source = ReadFile(pas);
        if (source.empty()) {
            std::fprintf(stderr, "missing %s\n", pas.c_str());
            continue;
        }
        double once = LuaRuns(lua, 1);
        int times = std::max(1, static_cast<int>(0.5 / std::max(once, 1e-3) + 0.999));
        double luaTime = LuaRuns(lua, times);
        std::string output;
        double ours = OurRuns(source, times, output);
        double ratio = ours / luaTime;
        ratios.push_back(ratio);
        std::printf("%-20s %6d %10.3f %10.3f %8.2f   %s\n", name, times, ours, luaTime, ratio,
                    output.c_str());
    }
    if (!ratios.empty()) std::printf("median ratio ours/lua: %.2f (goal <= 1.0)\n", Median(ratios));
}

// A realistic item script: event handlers with host calls, string tests and item variables.
std::string ItemScript(int n) {
    std::string i = std::to_string(n);
    return "procedure OnPhoto" + i +
           "(toolID,lensID: string);\n"
           "var count: Integer; name: string;\nbegin\n"
           "  name := GetName();\n"
           "  if toolID = 'TOOL_KEY" +
           i +
           "' then\n  begin\n"
           "    count := Round(GetValue(" +
           std::to_string(n % 64) +
           ")) + 1;\n"
           "    SetValue(" +
           std::to_string(n % 64) +
           ", count);\n"
           "    if count >= 3 then begin SetVisible(false); AddItemToPlayerInventory('ITEM_" +
           i +
           "'); end\n"
           "    else ShowDialog('LABEL_" +
           i +
           "_' + IntToStr(count), 'avatar');\n"
           "  end\n  else if (lensID <> '') and (Pos('LENS', lensID) = 1) then\n"
           "    PlaySoundEffect('data\\sounds\\click" +
           i +
           ".ogg', 0.8)\n"
           "  else\n  begin\n    case count of\n      0: DebugLog(name);\n      1..5: "
           "SetPath('walk" +
           i +
           "');\n"
           "    else DebugLog('other');\n    end;\n  end;\nend;\n\n";
}

std::string LuaItemScript(int n) {
    std::string i = std::to_string(n);
    return "function OnPhoto" + i +
           "(toolID, lensID)\n"
           "  local count = 0\n  local name = GetName()\n"
           "  if toolID == 'TOOL_KEY" +
           i +
           "' then\n"
           "    count = math.floor(GetValue(" +
           std::to_string(n % 64) +
           ") + 0.5) + 1\n"
           "    SetValue(" +
           std::to_string(n % 64) +
           ", count)\n"
           "    if count >= 3 then SetVisible(false); AddItemToPlayerInventory('ITEM_" +
           i +
           "')\n"
           "    else ShowDialog('LABEL_" +
           i +
           "_' .. tostring(count), 'avatar') end\n"
           "  elseif lensID ~= '' and string.find(lensID, 'LENS', 1, true) == 1 then\n"
           "    PlaySoundEffect('data\\\\sounds\\\\click" +
           i +
           ".ogg', 0.8)\n"
           "  else\n    if count == 0 then DebugLog(name)\n    elseif count >= 1 and count <= 5 "
           "then SetPath('walk" +
           i +
           "')\n"
           "    else DebugLog('other') end\n  end\nend\n\n";
}

void DeclareCatalogueSample(TScriptEngine& engine) {
    const char* decls[] = {"procedure DebugLog(messageText : string);",
                           "function GetName() : string;",
                           "function GetValue(varID : integer) : single;",
                           "procedure SetValue(varID : integer; value : single);",
                           "procedure SetVisible(value : boolean);",
                           "procedure AddItemToPlayerInventory(itemID : string);",
                           "procedure ShowDialog(vLabel:String; vAvatarPath:String);",
                           "procedure PlaySoundEffect(filename : string; volume : single);",
                           "procedure SetPath(pathID : string);"};
    for (const char* d : decls) engine.DeclareHostFunction(d, {});
}

void Compiling() {
    std::string pas, lua;
    for (int n = 0; pas.size() < 16000; ++n) {
        pas += ItemScript(n);
        lua += LuaItemScript(n);
    }
    pas += "begin\nend.\n";
    while (lua.size() < pas.size()) lua += "-- padding to the same size as the Pascal source\n";
    std::filesystem::path luaFile =
        std::filesystem::temp_directory_path() / "lumora_bench_items.lua";
    std::ofstream(luaFile, std::ios::binary) << lua;
    TScriptEngine engine;
    DeclareCatalogueSample(engine);
    auto first = engine.Compile(pas);
    if (!first.success) {
        std::fprintf(stderr, "generated source does not compile: %s\n",
                     first.messages.empty() ? "" : first.messages[0].text.c_str());
        return;
    }
    // luac5.4 -p only parses; Lua's own load() does the same work in one process, without
    // luac's start-up per file (luac aborts when given one file many times). The start-up of
    // that one process is measured with no load and taken off; each side keeps its best of a
    // few rounds, as the machine may be busy with other work.
    const int files = 200, rounds = 5;
    auto luaCommand = [&](int times) {
        return "lua5.4 -e \"local f = io.open('" + luaFile.string() +
               "', 'rb'); local src = f:read('a'); f:close(); for i = 1, " + std::to_string(times) +
               " do assert(load(src)) end\"";
    };
    double luac = 1e9, ours = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double startUp = TimeCommand(luaCommand(0));
        luac = std::min(luac, std::max(TimeCommand(luaCommand(files)) - startUp, 1e-6));
        auto start = Clock::now();
        for (int i = 0; i < files; ++i) engine.Compile(pas);
        ours = std::min(ours, Seconds(start));
    }
    std::printf(
        "compile %zu bytes x %d (best of %d): ours %.3f s, lua5.4 load() %.3f s, ratio %.2f "
        "(goal <= 1.0)\n",
        pas.size(), files, rounds, ours, luac, ours / luac);
    std::filesystem::remove(luaFile);
}

void Events() {
    TScriptEngine engine;
    DeclareCatalogueSample(engine);
    const char* a =
        "var clicks: Integer;\nprocedure OnPhoto(toolID,lensID: string);\nbegin\n"
        "  if toolID = 'TOOL_KEY' then clicks := clicks + 1;\nend;\nbegin\nend.";
    const char* b =
        "procedure OnPhoto(toolID,lensID: string);\nbegin\n"
        "  if lensID <> '' then SetVisible(false);\nend;\nbegin\nend.";
    std::string codeA = engine.Compile(a).bytecode;
    std::string codeB = engine.Compile(b).bytecode;
    TScriptValue args[] = {TScriptValue::Str("TOOL_KEY"), TScriptValue::Str("")};
    const int n = 200000;
    auto run = [&](bool alternate) {
        auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            const std::string& code = alternate && (i & 1) ? codeB : codeA;
            if (!engine.LoadData(code)) return 0.0;
            int proc = engine.FindProcedure("ONPHOTO");
            if (proc >= 0) engine.RunProcedure(proc, args);
        }
        return Seconds(start) / n * 1e6;
    };
    std::printf(
        "event, same item: %.3f us; alternating items (full load): %.3f us (goal <= 2 us)\n",
        run(false), run(true));
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : LUMORA_SCRIPT_BENCH_DIR;
    Workloads(dir);
    Compiling();
    Events();
    return 0;
}
