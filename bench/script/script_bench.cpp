// Script engine benchmark against lua5.4, measured in the same run:
//   1. the six shared workloads in two forms (the main body looped, and the main body moved into
//      a procedure called as many times), each side run several times interleaved, with the
//      checksums checked against .expected on both sides, the ratio of the medians and its
//      spread; the program fails when a checksum does not match;
//   2. compiling a large generated source of item scripts against Lua compiling (load) a Lua source
//      of the same size;
//   3. the cost of raising an event (load, look up, call with two strings, return) against
//      Lua calling a function with two string arguments through its C API, both in the same run.
// Times are CPU seconds of the side that runs (this thread, or the lua5.4 child process), so
// that other work on a shared machine disturbs them less than it disturbs wall time.
// Usage: script_bench [--only NAME]... [workload folder]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "script/engine.h"

#if LUMORA_SCRIPT_BENCH_LUA_API
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using lumora::script::TScriptEngine;
using lumora::script::TScriptValue;

// CPU seconds this thread has used.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds used by finished child processes (user and system).
double ChildSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A temporary Lua file of this process: two benchmark runs at once must not share one.
std::filesystem::path PrivateTempFile(const std::string& stem) {
    return std::filesystem::temp_directory_path() /
           (stem + "_" + std::to_string(getpid()) + ".lua");
}

// CPU time of a shell command with its output discarded.
double TimeCommand(const std::string& command) {
    double start = ChildSeconds();
    int rc = std::system((command + " > /dev/null").c_str());
    if (rc != 0) std::fprintf(stderr, "command failed: %s\n", command.c_str());
    return ChildSeconds() - start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The first output line a workload must print, from its .expected file ("exit=0", then output).
bool ExpectedLine(const std::filesystem::path& file, std::string& line) {
    std::ifstream in(file);
    std::string status;
    if (!std::getline(in, status) || status != "exit=0" || !std::getline(in, line)) return false;
    return true;
}

// Splits a workload into its declarations and its main body (the last line that is exactly
// "begin" up to the closing "end.").
bool SplitMainBody(const std::string& source, std::string& head, std::string& body) {
    size_t begin = std::string::npos;
    for (size_t at = source.find("begin"); at != std::string::npos;
         at = source.find("begin", at + 1)) {
        bool lineStart = at == 0 || source[at - 1] == '\n';
        size_t after = at + 5;
        bool lineEnd = after >= source.size() || source[after] == '\n' || source[after] == '\r';
        if (lineStart && lineEnd) begin = at;
    }
    size_t end = source.rfind("end.");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
    head = source.substr(0, begin);
    body = source.substr(begin + 5, end - begin - 5);
    return true;
}

// The two forms of a workload: its main body looped `rounds` times, or moved into a procedure
// (so that it reaches the globals from there) called `rounds` times.
std::string PascalForm(const std::string& head, const std::string& body, bool procedure,
                       int rounds) {
    std::string r = std::to_string(rounds);
    if (!procedure)
        return head + "var BenchRound: Integer;\nbegin\nfor BenchRound := 1 to " + r +
               " do begin\n" + body + "end;\nend.\n";
    return head + "var BenchRound: Integer;\nprocedure BenchBody;\nbegin\n" + body +
           "end;\nbegin\nfor BenchRound := 1 to " + r + " do BenchBody;\nend.\n";
}

std::string LuaForm(const std::string& chunk, bool function, int rounds) {
    std::string r = std::to_string(rounds);
    if (!function) return "for bench_round = 1, " + r + " do\n" + chunk + "\nend\n";
    return "local function bench_body()\n" + chunk + "\nend\nfor bench_round = 1, " + r +
           " do bench_body() end\n";
}

// Runs a shell command; its CPU time, its exit status and the first line it printed.
double RunCommand(const std::string& command, int& status, std::string& firstLine) {
    double start = ChildSeconds();
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        status = pclose(pipe);
    } else {
        status = -1;
    }
    double seconds = ChildSeconds() - start;
    firstLine = out.substr(0, out.find('\n'));
    return seconds;
}

// One run of ours: compile, load and run the main body; the first DebugLog line.
double OurRun(const std::string& source, bool& ok, std::string& firstLine) {
    TScriptEngine engine;
    bool printed = false;
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);",
                               [&](lumora::script::THostCall& c) {
                                   if (!printed) firstLine = c.Str(0);
                                   printed = true;
                               });
    lumora::script::TScriptLimits unbounded;
    unbounded.maxSteps = 0;
    engine.SetLimits(unbounded);
    double start = ThreadSeconds();
    auto compiled = engine.Compile(source);
    ok = compiled.success && engine.LoadData(compiled.bytecode) && engine.RunMain();
    double seconds = ThreadSeconds() - start;
    if (!compiled.success && !compiled.messages.empty())
        std::fprintf(stderr, "compile: %d: %s\n", compiled.messages[0].line,
                     compiled.messages[0].text.c_str());
    return seconds;
}

struct TSamples {
    std::vector<double> ours, lua;
};

double Spread(const std::vector<double>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    double m = Median(v);
    return m > 0 ? (*hi - *lo) / m * 100 : 0;
}

// Both sides of every workload in both forms, with the checksums checked against .expected on
// both sides; false on any mismatch. Each side takes SAMPLES runs, interleaved, and keeps the
// median. Lua's process start-up (an empty chunk) is taken off its times; ours has no start-up
// inside the timed part. Each side compiles its source once per run.
bool Workloads(const std::filesystem::path& dir, const std::vector<std::string>& only) {
    const char* all[] = {"bench_int_loop", "bench_array_nested", "bench_string_ops",
                         "bench_fib",      "bench_proc_calls",   "bench_real_math"};
    std::vector<std::string> names;
    for (const char* name : all)
        if (only.empty() || std::find(only.begin(), only.end(), name) != only.end() ||
            std::find(only.begin(), only.end(), name + 6) != only.end())
            names.emplace_back(name);
    // Nine runs a side: on a shared machine a run is now and then half as fast as its
    // neighbours, and with five a median could still land on such a run.
    const int SAMPLES = 9;
    const bool fault = bench::FaultRequested("script");
    std::filesystem::path tmp = PrivateTempFile("lumora_bench_form");
    std::vector<double> startUps;
    for (int i = 0; i < SAMPLES; ++i) startUps.push_back(TimeCommand("lua5.4 -e ''"));
    double startUp = Median(startUps);
    std::printf("lua5.4 start-up %.1f ms, taken off each Lua run\n", startUp * 1e3);
    std::printf("%-20s %-5s %6s %10s %10s %7s %8s %8s  %s\n", "workload", "form", "rounds",
                "ours s", "lua s", "ratio", "ours +-%", "lua +-%", "checksums");
    bool allOk = true;
    std::vector<double> ratios, mainRatios, procRatios;
    for (const std::string& name : names) {
        std::string source = ReadFile(dir / (name + ".pas"));
        std::string chunk = ReadFile(dir / (name + ".lua"));
        std::string expected, head, body;
        if (source.empty() || chunk.empty() ||
            !ExpectedLine(dir / (name + ".expected"), expected) ||
            !SplitMainBody(source, head, body)) {
            std::printf("%-20s missing or unreadable workload files: FAIL\n", name.c_str());
            allOk = false;
            continue;
        }
        // Rounds: enough for Lua to take at least half a second.
        std::ofstream(tmp, std::ios::binary) << LuaForm(chunk, false, 1);
        int status = 0;
        std::string line;
        double once = std::max(RunCommand("lua5.4 " + tmp.string(), status, line) - startUp, 1e-3);
        int rounds = std::max(1, static_cast<int>(0.5 / once + 0.999));
        for (bool procedure : {false, true}) {
            std::ofstream(tmp, std::ios::binary) << LuaForm(chunk, procedure, rounds);
            std::string pas = PascalForm(head, body, procedure, rounds);
            TSamples s;
            bool luaOk = true, oursOk = true;
            for (int i = 0; i < SAMPLES; ++i) {
                double t = RunCommand("lua5.4 " + tmp.string(), status, line);
                luaOk = luaOk && status == 0 && line == expected;
                s.lua.push_back(std::max(t - startUp, 1e-6));
                bool ok = false;
                s.ours.push_back(OurRun(pas, ok, line));
                // A deliberate fault: our checksum comes out wrong, and the run must fail.
                if (fault) line += " (wrong on purpose)";
                oursOk = oursOk && ok && line == expected;
            }
            double ours = Median(s.ours), lua = Median(s.lua), ratio = ours / lua;
            (procedure ? procRatios : mainRatios).push_back(ratio);
            ratios.push_back(ratio);
            allOk = allOk && luaOk && oursOk;
            std::printf("%-20s %-5s %6d %10.3f %10.3f %7.2f %8.1f %8.1f  ours %s, lua %s\n",
                        name.c_str(), procedure ? "proc" : "main", rounds, ours, lua, ratio,
                        Spread(s.ours), Spread(s.lua), oursOk ? "ok" : "MISMATCH",
                        luaOk ? "ok" : "MISMATCH");
        }
    }
    std::filesystem::remove(tmp);
    if (!ratios.empty()) {
        double worst = *std::max_element(ratios.begin(), ratios.end());
        std::printf(
            "median ratio ours/lua: %.2f (goal <= 0.8), worst %.2f (goal <= 1.0); "
            "as written %.2f, in a procedure %.2f\n",
            Median(ratios), worst, Median(mainRatios), Median(procRatios));
    }
    std::printf("checksums: %s\n", allOk ? "all match .expected on both sides" : "MISMATCH");
    return allOk;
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
    std::filesystem::path luaFile = PrivateTempFile("lumora_bench_items");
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
        double start = ThreadSeconds();
        for (int i = 0; i < files; ++i) engine.Compile(pas);
        ours = std::min(ours, ThreadSeconds() - start);
    }
    std::printf(
        "compile %zu bytes x %d (best of %d): ours %.3f s, lua5.4 load() %.3f s, ratio %.2f "
        "(goal <= 1.0)\n",
        pas.size(), files, rounds, ours, luac, ours / luac);
    std::filesystem::remove(luaFile);
}

// The two item scripts of the event figures, in both languages. Each event calls SetVisible
// once, so that both sides can show they ran every event.
const char* const EVENT_ITEM_A =
    "var clicks: Integer;\nprocedure OnPhoto(toolID,lensID: string);\nbegin\n"
    "  if toolID = 'TOOL_KEY' then begin clicks := clicks + 1; SetVisible(true); end;\nend;\n"
    "begin\nend.";
const char* const EVENT_ITEM_B =
    "procedure OnPhoto(toolID,lensID: string);\nbegin\n"
    "  if lensID <> '' then SetVisible(false) else SetVisible(true);\nend;\nbegin\nend.";
const char* const LUA_EVENT_ITEM_A =
    "clicks = 0\nfunction OnPhoto(toolID, lensID)\n"
    "  if toolID == 'TOOL_KEY' then clicks = clicks + 1; SetVisible(true) end\nend\n";
const char* const LUA_EVENT_ITEM_B =
    "function OnPhoto(toolID, lensID)\n"
    "  if lensID ~= '' then SetVisible(false) else SetVisible(true) end\nend\n";

struct TEventSide {
    double sameItem = 0, alternating = 0;  // microseconds per event
    long calls = 0;                        // SetVisible calls seen
};

// Ours, as the game raises an event: load the item's code (the game hands the engine the item's
// code on every event, and the engine keeps an identical program loaded, exactly as here), find
// "ONPHOTO", run it with two strings.
TEventSide OurEvents(int n) {
    TEventSide side;
    TScriptEngine engine;
    DeclareCatalogueSample(engine);
    engine.BindHostFunction("SetVisible", [&](lumora::script::THostCall&) { ++side.calls; });
    std::string codeA = engine.Compile(EVENT_ITEM_A).bytecode;
    std::string codeB = engine.Compile(EVENT_ITEM_B).bytecode;
    TScriptValue args[] = {TScriptValue::Str("TOOL_KEY"), TScriptValue::Str("")};
    auto run = [&](bool alternate) {
        double start = ThreadSeconds();
        for (int i = 0; i < n; ++i) {
            const std::string& code = alternate && (i & 1) ? codeB : codeA;
            if (!engine.LoadData(code)) return 0.0;
            int proc = engine.FindProcedure("ONPHOTO");
            if (proc >= 0) engine.RunProcedure(proc, args);
        }
        return (ThreadSeconds() - start) / n * 1e6;
    };
    side.sameItem = run(false);
    side.alternating = run(true);
    return side;
}

#if LUMORA_SCRIPT_BENCH_LUA_API
int LuaSetVisible(lua_State* L) {
    ++*static_cast<long*>(lua_touserdata(L, lua_upvalueindex(1)));
    return 0;
}

int LuaDumpWriter(lua_State*, const void* p, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

// Lua's precompiled form of a chunk, as its loader takes it back.
std::string LuaBytecode(lua_State* L, const char* source) {
    std::string out;
    if (luaL_loadstring(L, source) != LUA_OK) return out;
    lua_dump(L, LuaDumpWriter, &out, 0);
    lua_pop(L, 1);
    return out;
}

// Lua through its C API: the same item stays loaded in one state and its function is called
// with two strings; alternating items load the other item's precompiled chunk and run it (which
// defines the function) before each call, as ours loads the other item's code.
TEventSide LuaEvents(int n) {
    TEventSide side;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushlightuserdata(L, &side.calls);
    lua_pushcclosure(L, LuaSetVisible, 1);
    lua_setglobal(L, "SetVisible");
    std::string codeA = LuaBytecode(L, LUA_EVENT_ITEM_A);
    std::string codeB = LuaBytecode(L, LUA_EVENT_ITEM_B);
    auto load = [&](const std::string& code) {
        return luaL_loadbufferx(L, code.data(), code.size(), "item", "b") == LUA_OK &&
               lua_pcall(L, 0, 0, 0) == LUA_OK;
    };
    auto call = [&]() {
        lua_getglobal(L, "OnPhoto");
        lua_pushstring(L, "TOOL_KEY");
        lua_pushstring(L, "");
        return lua_pcall(L, 2, 0, 0) == LUA_OK;
    };
    auto run = [&](bool alternate) {
        double start = ThreadSeconds();
        if (!alternate && !load(codeA)) return 0.0;
        for (int i = 0; i < n; ++i) {
            if (alternate && !load((i & 1) ? codeB : codeA)) return 0.0;
            if (!call()) return 0.0;
        }
        return (ThreadSeconds() - start) / n * 1e6;
    };
    side.sameItem = run(false);
    side.alternating = run(true);
    lua_close(L);
    return side;
}
#endif

// Raising an event, ours against Lua's C API, interleaved; both sides must have run every event.
bool Events() {
    const int n = 200000, samples = 5;
    std::vector<double> oursSame, oursAlt, luaSame, luaAlt;
    bool ok = true;
    for (int s = 0; s < samples; ++s) {
        TEventSide ours = OurEvents(n);
        ok = ok && ours.calls == 2L * n;
        oursSame.push_back(ours.sameItem);
        oursAlt.push_back(ours.alternating);
#if LUMORA_SCRIPT_BENCH_LUA_API
        TEventSide lua = LuaEvents(n);
        ok = ok && lua.calls == 2L * n;
        luaSame.push_back(lua.sameItem);
        luaAlt.push_back(lua.alternating);
#endif
    }
    std::printf("event, same item: ours %.3f us (+-%.0f%%)", Median(oursSame), Spread(oursSame));
    if (!luaSame.empty())
        std::printf(", lua C API %.3f us (+-%.0f%%), ratio %.2f", Median(luaSame), Spread(luaSame),
                    Median(oursSame) / Median(luaSame));
    std::printf("\nevent, alternating items (full load): ours %.3f us (+-%.0f%%)", Median(oursAlt),
                Spread(oursAlt));
    if (!luaAlt.empty())
        std::printf(", lua C API %.3f us (+-%.0f%%), ratio %.2f", Median(luaAlt), Spread(luaAlt),
                    Median(oursAlt) / Median(luaAlt));
    std::printf(" (goal <= 2 us)\n");
    if (luaSame.empty()) std::printf("event peer: built without liblua5.4-dev, Lua side not run\n");
    std::printf("events: %s\n", ok ? "every event ran on both sides" : "MISSING EVENTS");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = LUMORA_SCRIPT_BENCH_DIR;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: script_bench [--only WORKLOAD]... [workload folder]\n");
            return 0;
        } else {
            dir = argv[i];
        }
    }
    bool ok = Workloads(dir, only);
    Compiling();
    ok = Events() && ok;
    return ok ? 0 : 1;
}
