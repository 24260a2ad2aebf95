#pragma once
// Public face of the item-script engine: a compiler and interpreter for the Pascal Script dialect
// that level designers write item scripts in. It knows nothing about the game: the host declares
// its functions from their Pascal declaration text, binds each to a C++ callable, compiles
// sources to bytecode, loads bytecode and runs the main body or a procedure found by name.
//
// Typical host use:
//
//   lumora::script::TScriptEngine engine;
//   engine.DeclareHostFunction("procedure GotoScreenSet(filename : string);",
//                              [](lumora::script::THostCall& call) { Goto(call.Str(0)); });
//   engine.DeclareHostFunction("function GetName() : string;",
//                              [](lumora::script::THostCall& call) { call.ReturnStr(Name()); });
//   auto compiled = engine.Compile(source);           // messages carry pos/line/col
//   if (!compiled.success) { ...log compiled.messages... }
//   // later, for an event:
//   if (engine.LoadData(compiled.bytecode)) {
//       int proc = engine.FindProcedure("ONPHOTO");   // -1: not declared, not an error
//       lumora::script::TScriptValue args[] = {TScriptValue::Str(tool), TScriptValue::Str(lens)};
//       if (proc >= 0 && !engine.RunProcedure(proc, args)) {
//           const auto& e = engine.LastError();       // e.text + " in " + e.procNo + " at char " +
//           e.pos
//       }
//   }
//
// Every run starts with fresh global variables: a script's globals never survive from one run to
// the next. The engine holds no global state; several engines may live side by side. One engine
// is used by one thread at a time, except that Compile() and Load() are const and only read the
// host table, so they may run on another thread while no host function is being declared.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::script {

// A value passed into or out of the script: arguments of RunProcedure, results, host calls.
enum class TScriptValueKind : uint8_t { None, Integer, Real, String, Boolean };

struct TScriptValue {
    TScriptValueKind kind = TScriptValueKind::None;
    int64_t integer = 0;  // Integer, Boolean (0/1)
    double real = 0.0;    // Real
    std::string text;     // String (8-bit, Windows-1252)

    static TScriptValue Int(int64_t v) { return {TScriptValueKind::Integer, v, 0.0, {}}; }
    static TScriptValue Real(double v) { return {TScriptValueKind::Real, 0, v, {}}; }
    static TScriptValue Str(std::string v) {
        return {TScriptValueKind::String, 0, 0.0, std::move(v)};
    }
    static TScriptValue Bool(bool v) { return {TScriptValueKind::Boolean, v ? 1 : 0, 0.0, {}}; }
};

// The arguments and result of one call from a script into a host function. Argument 0 is the
// first declared parameter. Getters convert between integer, real and boolean as Pascal would;
// a getter with a bad index or incompatible argument returns 0 / "" (never throws).
class THostCall {
  public:
    size_t Count() const;
    int64_t Int(size_t i) const;
    double Real(size_t i) const;
    bool Bool(size_t i) const;
    std::string Str(size_t i) const;

    // Write back to a `var` parameter (ignored for value parameters).
    void SetInt(size_t i, int64_t v);
    void SetReal(size_t i, double v);
    void SetBool(size_t i, bool v);
    void SetStr(size_t i, std::string_view v);

    // The function result (ignored for procedures). The value is converted to the declared type.
    void ReturnInt(int64_t v);
    void ReturnReal(double v);
    void ReturnBool(bool v);
    void ReturnStr(std::string_view v);

    // Raise a script exception (code erCustomError, the text as parameter) once the host
    // function returns; the script may catch it with try/except.
    void Raise(std::string_view text);

    // Engine internals; hosts never construct a call.
    struct TImpl;
    explicit THostCall(TImpl& impl) : m_Impl(impl) {}

  private:
    TImpl& m_Impl;
};

using THostFunction = std::function<void(THostCall& call)>;

// One compiler message. `pos` is the number of characters of the source before the reported
// point (what GetLineNumber takes); `line` and `col` are already worked out from it, both from 1.
struct TScriptMessage {
    enum class TKind : uint8_t { Error, Warning, Hint };
    TKind kind = TKind::Error;
    std::string text;
    int pos = 0;
    int line = 1;
    int col = 1;
};

// At most this many messages are kept per compilation; the last one kept then says that the
// rest were dropped.
constexpr size_t MAX_SCRIPT_MESSAGES = 100;

struct TCompileResult {
    bool success = false;
    std::string bytecode;                  // empty when compilation failed
    std::vector<TScriptMessage> messages;  // errors (and warnings) in source order
};

// What the last run raised. `raised` is false after a run that ended normally.
struct TScriptRuntimeError {
    bool raised = false;
    int code = 0;          // exception code (TIFException ordinal; erCustomError = 24)
    std::string param;     // exception parameter (RaiseException's text, ...)
    std::string text;      // readable text: the code converted to text with its parameter
    int procNo = -1;       // number of the procedure that raised (0 = main body)
    std::string procName;  // its upper-case name ("" for the main body)
    int pos = 0;           // character position in the source (as for TScriptMessage::pos)
};

// Bounds on the work of one run (RunMain / RunProcedure). Reaching one raises a run-time error
// that ends the run like any other exception. 0 means "no bound".
struct TScriptLimits {
    uint64_t maxSteps = 200'000'000;    // loop iterations and calls counted together
    int maxCallDepth = 2000;            // nested script procedure calls
    int64_t maxMemoryBytes = 64 << 20;  // storage of the strings and arrays alive at once
};

// Exception codes scripts can see (the TIFException enumeration).
enum TScriptErrorCode : int {
    erNoError = 0,
    erCannotImport,
    erInvalidType,
    erInternalError,
    erInvalidHeader,
    erInvalidOpcode,
    erInvalidOpcodeParameter,
    erNoMainProc,
    erOutOfGlobalVarsRange,
    erOutOfProcRange,
    erOutOfRange,
    erOutOfStackRange,
    erTypeMismatch,
    erUnexpectedEof,
    erVersionError,
    erDivideByZero,
    erMathError,
    erCouldNotCallProc,
    erOutofRecordRange,
    erOutOfMemory,
    erException,
    erNullPointerException,
    erNullVariantError,
    erInterfaceNotSupported,
    erCustomError,
};

// Converts an exception code and its parameter to the text a run reports.
std::string ExceptionToText(int code, std::string_view param);

// Converts a message position to line and column as the host reports them: pos is capped at the
// source length; of the first pos characters, an LF, a CR LF pair or a lone CR starts a new line
// (column 1), every other character advances the column.
void GetLineNumber(int pos, std::string_view source, int& line, int& col);

class TScriptProgram;  // a loaded, verified program (immutable; shareable between runs)

class TScriptEngine {
  public:
    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    // --- Declaring the host ---------------------------------------------------------------

    // Declares a host function from its Pascal declaration text, e.g.
    // "procedure SetItemVisible(itemId : string;value : boolean);", "procedure HideUI;",
    // "function GetName() : string;" or even "procedure delete(var s: string; ...): string;".
    // Scripts call it by name (case-insensitive); the call reaches `fn` through an index fixed at
    // load time. Declaring a name again replaces the earlier one. `fn` may be empty: the function
    // is then known to the compiler only and calling it does nothing (returns 0 / "").
    // Returns false, with a reason in *error, when the text does not parse.
    bool DeclareHostFunction(std::string_view declaration, THostFunction fn,
                             std::string* error = nullptr);

    // Binds (or rebinds) the C++ callable of an already declared function, by name
    // (case-insensitive). Returns false when no such declaration exists.
    bool BindHostFunction(std::string_view name, THostFunction fn);

    // Asked for every unit a compilation uses, the implicit "SYSTEM" first; the name is upper
    // case. Returning false makes the `uses` clause a compile error naming the unit. The default
    // accepts "SYSTEM" only. The host functions and the standard library are visible in every
    // script that compiles.
    using TUsesHook = std::function<bool(std::string_view upperUnitName)>;
    void SetUsesHook(TUsesHook hook);

    // Asked for every procedure and function of a script (upper-case name); true exports it
    // so that FindProcedure can see it. The default exports everything.
    using TExportHook = std::function<bool(std::string_view upperProcName)>;
    void SetExportHook(TExportHook hook);

    void SetLimits(const TScriptLimits& limits);
    const TScriptLimits& Limits() const;

    // --- Compiling ------------------------------------------------------------------------

    // Compiles a source (8-bit text). Never throws; bad input gives messages.
    TCompileResult Compile(std::string_view source) const;

    // --- Loading and running (single loaded program, as a host event dispatcher wants) ------

    // Verifies and loads bytecode as the current program. A corrupt, truncated or foreign blob,
    // or one calling a host function this engine does not declare, is refused: returns false and
    // LoadError() says why. Loading the same bytes as the current program again is cheap.
    bool LoadData(std::string_view bytecode);
    const std::string& LoadError() const;

    // Index of the exported procedure with this upper-case name in the current program, -1 when
    // there is none (or nothing is loaded).
    int FindProcedure(std::string_view upperName) const;

    // Runs the main body of the current program. False when it raised (see LastError) or when
    // nothing is loaded.
    bool RunMain();

    // With `keep`, the globals of the current program carry over from one RunMain or
    // RunProcedure to the next (a procedure sees what the main body set) until another program
    // is loaded. Off by default: the game starts every event afresh.
    void KeepGlobals(bool keep);

    // Runs procedure `index` of the current program with the arguments in declaration order.
    // Strings go to string parameters, integers to integer parameters; a count or type that does
    // not fit raises erTypeMismatch. If the procedure is a function its result goes to *result.
    bool RunProcedure(int index, std::span<const TScriptValue> args,
                      TScriptValue* result = nullptr);

    // Kinds of the parameters of procedure `index` of the current program (None for kinds a
    // host cannot pass: records, arrays, var parameters); empty when there is no such procedure.
    std::vector<TScriptValueKind> ProcedureParams(int index) const;

    // --- Loading and running with a program handle (to keep programs loaded) -----------------

    // Verifies bytecode like LoadData and returns an immutable program, or nullptr with a reason.
    std::shared_ptr<const TScriptProgram> Load(std::string_view bytecode,
                                               std::string* error = nullptr) const;
    int FindProcedure(const TScriptProgram& program, std::string_view upperName) const;
    bool RunMain(const TScriptProgram& program);
    bool RunProcedure(const TScriptProgram& program, int index, std::span<const TScriptValue> args,
                      TScriptValue* result = nullptr);

    // What the last run raised; LastError().raised is false after a clean run.
    const TScriptRuntimeError& LastError() const;

    struct TImpl;

  private:
    std::unique_ptr<TImpl> m_Impl;
};

}  // namespace lumora::script
