#pragma once
// The interpreter: runs a verified program on a fixed value stack. One dispatch loop executes
// all script code; calls into builtins and host functions go through index tables resolved
// when the program was loaded.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/bytecode.h"
#include "script/compiler.h"
#include "script/engine.h"
#include "script/value.h"

namespace lumora::script {

struct THostEntry {
    THostDecl decl;
    THostFunction fn;
};

class TVm {
  public:
    TVm();
    ~TVm();
    TVm(const TVm&) = delete;
    TVm& operator=(const TVm&) = delete;

    // `hosts` holds, per host import of the program, the engine entry it calls.
    // With `keepGlobals` the globals outlive the run, and unless `freshGlobals` they start as
    // the previous run of the same program left them.
    bool Run(const TProgram& program, std::span<const THostEntry* const> hosts, int func,
             std::span<const TScriptValue> args, TScriptValue* result, const TScriptLimits& limits,
             bool keepGlobals = false, bool freshGlobals = true);

    const TScriptRuntimeError& Error() const { return m_Error; }

    // For builtins: raise an exception once the builtin returns.
    void Raise(int code, std::string param);
    // The exception being handled (for ExceptionType / ExceptionParam), or null.
    int PendingCode() const { return m_PendingCode; }
    const TScriptRuntimeError* Current() const {
        return m_Caught.empty() ? nullptr : &m_Caught.back();
    }

    // For RaiseLastException: raises again the exception being handled, if any.
    void RaiseCurrent() {
        if (m_Caught.empty()) return;
        TScriptRuntimeError e = std::move(m_Caught.back());
        m_Caught.pop_back();
        Raise(e.code, std::move(e.param));
    }

    // Sets v to a fresh value of descriptor `desc` of the running program.
    void DefaultValue(TValue& v, int desc);

  private:
    struct TFrame {
        int func;
        int base;
        const TIns* ret;
    };
    struct THandler {
        size_t frames;
        int func;
        int pc;
        int kind;
    };

    bool Execute(int func, int base);
    friend bool VariantOp(TVm& vm, uint16_t op, TValue& dst, TValue& src, int32_t arg,
                          TValue* frame);
    void Cleanup(size_t from, size_t used);

    const TProgram* m_Prog = nullptr;
    std::span<const THostEntry* const> m_Hosts;
    std::unique_ptr<TValue[]> m_Stack;
    size_t m_StackSize = 0;
    size_t m_HighWater = 0;
    std::vector<TFrame> m_Frames;
    std::vector<THandler> m_Handlers;
    std::vector<TScriptRuntimeError> m_Caught;
    TScriptRuntimeError m_Error;
    bool m_Pending = false;
    int m_PendingCode = 0;
    std::string m_PendingParam;
    uint64_t m_Steps = 0;
    int m_MaxDepth = 0;
};

}  // namespace lumora::script

namespace lumora::script {

// Runs a variant instruction (FROMVAR, VBIN, VNEG, VNOT); false after raising through vm.
bool VariantOp(TVm& vm, uint16_t op, TValue& dst, TValue& src, int32_t arg, TValue* frame);

// What a host function sees of its call window.
struct THostCall::TImpl {
    TValue* base = nullptr;  // base[0] result, base[1..] arguments
    int nargs = 0;
    const THostDecl* decl = nullptr;
    bool raised = false;
    std::string text;
};

}  // namespace lumora::script
