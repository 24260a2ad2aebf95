// Script engine benchmark against lua5.4, measured in the same run:
//   1. the six shared workloads in two forms (the main body looped, and the main body moved into
//      a procedure called as many times), each side run several times interleaved, with the
//      checksums checked against .expected on both sides, the ratio of the medians and its
//      spread; the program fails when a checksum does not match;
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

// Runs a shell command; its wall time, its exit status and the first line it printed.
double RunCommand(const std::string& command, int& status, std::string& firstLine) {
    auto start = Clock::now();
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
    double seconds = Seconds(start);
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
    auto start = Clock::now();
    auto compiled = engine.Compile(source);
    ok = compiled.success && engine.LoadData(compiled.bytecode) && engine.RunMain();
    double seconds = Seconds(start);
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
bool Workloads(const std::filesystem::path& dir) {
    const char* names[] = {"bench_int_loop", "bench_array_nested", "bench_string_ops",
                           "bench_fib",      "bench_proc_calls",   "bench_real_math"};
    const int SAMPLES = 5;
    std::filesystem::path tmp = std::filesystem::temp_directory_path() / "lumora_bench_form.lua";
    std::vector<double> startUps;
    for (int i = 0; i < SAMPLES; ++i) startUps.push_back(TimeCommand("lua5.4 -e ''"));
    double startUp = Median(startUps);
    std::printf("lua5.4 start-up %.1f ms, taken off each Lua run\n", startUp * 1e3);
    std::printf("%-20s %-5s %6s %10s %10s %7s %8s %8s  %s\n", "workload", "form", "rounds",
                "ours s", "lua s", "ratio", "ours +-%", "lua +-%", "checksums");
    bool allOk = true;
    std::vector<double> ratios;
    for (const char* name : names) {
        std::string source = ReadFile(dir / (std::string(name) + ".pas"));
        std::string chunk = ReadFile(dir / (std::string(name) + ".lua"));
        std::string expected, head, body;
        if (source.empty() || chunk.empty() ||
            !ExpectedLine(dir / (std::string(name) + ".expected"), expected) ||
            !SplitMainBody(source, head, body)) {
            std::printf("%-20s missing or unreadable workload files: FAIL\n", name);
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
                oursOk = oursOk && ok && line == expected;
            }
            double ours = Median(s.ours), lua = Median(s.lua), ratio = ours / lua;
            ratios.push_back(ratio);
            allOk = allOk && luaOk && oursOk;
            std::printf("%-20s %-5s %6d %10.3f %10.3f %7.2f %8.1f %8.1f  ours %s, lua %s\n", name,
                        procedure ? "proc" : "main", rounds, ours, lua, ratio, Spread(s.ours),
                        Spread(s.lua), oursOk ? "ok" : "MISMATCH", luaOk ? "ok" : "MISMATCH");
        }
    }
    std::filesystem::remove(tmp);
    if (!ratios.empty()) {
        double worst = *std::max_element(ratios.begin(), ratios.end());
        std::printf("median ratio ours/lua: %.2f (goal <= 0.8), worst %.2f (goal <= 1.0)\n",
                    Median(ratios), worst);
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
    bool ok = Workloads(dir);
    Compiling();
    Events();
    return ok ? 0 : 1;
}
