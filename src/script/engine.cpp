// The engine object: host declarations, compile, load and run, glued over the compiler and VM.

#include "script/engine.h"

#include <mutex>
#include <unordered_map>

#include "script/bytecode.h"
#include "script/compiler.h"
#include "script/stdlib.h"
#include "script/vm.h"

namespace lumora::script {

// Host functions live in two parallel lists that share one name-to-index table: owned entries that
// loaded programs point into, and plain declarations handed to the compiler. Compile wraps these
// lists and the hooks in an environment, and reuses the shared arena only when its lock is free.
// Load deserializes bytecode, resolves each host import by name and signature to an entry pointer,
// and indexes exported functions by name. LoadData keeps one such program as current and skips the
// work when the same bytes arrive again. Every run goes through TImpl::Run, which decides whether
// globals carry over and copies the VM's error for LastError.
class TScriptProgram {
  public:
    TProgram prog;
    // Resolved entries, one per element of prog.hosts and in the same order.
    std::vector<const THostEntry*> hosts;
    // Exported function name to its index in prog.funcs; index 0 is never entered.
    std::unordered_map<std::string, int> exports;
};

struct TScriptEngine::TImpl {
    std::vector<std::unique_ptr<THostEntry>> hosts;  // stable addresses: programs point here
    std::vector<THostDecl> decls;                    // the same declarations, for the compiler
    // An index found here is valid in both hosts and decls, because the two vectors always grow
    // together.
    TNameTable<int, std::string> hostIndex{256};     // kept across compiles
    TUsesHook uses;
    TExportHook exports;
    TScriptLimits limits;
    TVm vm;
    std::shared_ptr<const TScriptProgram> current;
    std::string currentBlob;
    std::string loadError;
    TScriptRuntimeError error;
    bool keepGlobals = false;
    bool globalsSet = false;  // the current program has run with keepGlobals
    // Compile() is const and may run on another thread: whoever holds the lock reuses the
    // arena, anyone else compiles with a private one.
    mutable std::mutex arenaLock;
    mutable TAstArena arena;

    bool Run(const TScriptProgram& p, int func, std::span<const TScriptValue> args,
             TScriptValue* result) {
        // Globals carry over only for the engine's current program with keepGlobals on. Example:
        // right after LoadData the first kept run has globalsSet false, so fresh is true; every
        // later kept run gets fresh false.
        bool keep = current.get() == &p && keepGlobals;
        bool fresh = !keep || !globalsSet;
        if (keep) globalsSet = true;
        // Also catches the -1 that FindProcedure returns and the -1 that RunProcedure substitutes
        // for index 0.
        if (func < 0 || static_cast<size_t>(func) >= p.prog.funcs.size()) {
            error = TScriptRuntimeError{};
            error.raised = true;
            error.code = erOutOfProcRange;
            error.text = ExceptionToText(erOutOfProcRange, "");
            return false;
        }
        bool ok = vm.Run(p.prog, p.hosts, func, args, result, limits, keep, fresh);
        // Copied after every run, successful or not, so LastError always describes the latest run.
        error = vm.Error();
        return ok;
    }
};

TScriptEngine::TScriptEngine() : m_Impl(std::make_unique<TImpl>()) {}
TScriptEngine::~TScriptEngine() = default;

bool TScriptEngine::DeclareHostFunction(std::string_view declaration, THostFunction fn,
                                        std::string* error) {
    THostDecl decl;
    std::string why;
    if (!ParseHostDeclaration(declaration, decl, why)) {
        if (error) *error = why;
        return false;
    }
    // A redeclared name keeps its index and entry address, so programs already loaded keep
    // pointing at the updated entry.
    if (const int* at = m_Impl->hostIndex.Find(decl.name)) {
        m_Impl->hosts[static_cast<size_t>(*at)]->decl = decl;
        m_Impl->hosts[static_cast<size_t>(*at)]->fn = std::move(fn);
        m_Impl->decls[static_cast<size_t>(*at)] = decl;
        return true;
    }
    // The index is taken before push_back, so it is the position both vectors are about to fill.
    m_Impl->hostIndex.Insert(decl.name, static_cast<int>(m_Impl->hosts.size()));
    m_Impl->decls.push_back(decl);
    m_Impl->hosts.push_back(
        std::make_unique<THostEntry>(THostEntry{std::move(decl), std::move(fn)}));
    return true;
}

bool TScriptEngine::BindHostFunction(std::string_view name, THostFunction fn) {
    std::string upper(name);
    // Upper-cases ASCII letters only, so the key takes the same case as the upper-case names that
    // declarations store.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const int* at = m_Impl->hostIndex.Find(upper);
    if (!at) return false;
    m_Impl->hosts[static_cast<size_t>(*at)]->fn = std::move(fn);
    return true;
}

void TScriptEngine::SetUsesHook(TUsesHook hook) {
    m_Impl->uses = std::move(hook);
}
void TScriptEngine::SetExportHook(TExportHook hook) {
    m_Impl->exports = std::move(hook);
}
void TScriptEngine::SetLimits(const TScriptLimits& limits) {
    m_Impl->limits = limits;
}
const TScriptLimits& TScriptEngine::Limits() const {
    return m_Impl->limits;
}

TCompileResult TScriptEngine::Compile(std::string_view source) const {
    TCompileEnv env;
    env.hosts = &m_Impl->decls;
    env.hostIndex = &m_Impl->hostIndex;
    env.uses = m_Impl->uses;
    env.exports = m_Impl->exports;
    // A concurrent Compile does not wait for the lock; it leaves env.arena null and compiles with
    // a private arena.
    std::unique_lock lock(m_Impl->arenaLock, std::try_to_lock);
    if (lock.owns_lock()) env.arena = &m_Impl->arena;
    return CompileSource(source, env);
}

std::shared_ptr<const TScriptProgram> TScriptEngine::Load(std::string_view bytecode,
                                                          std::string* error) const {
    auto p = std::make_shared<TScriptProgram>();
    std::string why;
    if (!DeserializeProgram(bytecode, static_cast<int>(Builtins().size()), p->prog, why)) {
        if (error) *error = why;
        return nullptr;
    }
    for (const THostImport& imp : p->prog.hosts) {
        const int* at = m_Impl->hostIndex.Find(imp.name);
        if (!at) {
            if (error) *error = "host function " + imp.name + " is not declared";
            return nullptr;
        }
        const THostEntry* h = m_Impl->hosts[static_cast<size_t>(*at)].get();
        // A matching name is not enough: an import whose signature differs from the current
        // declaration refuses the whole load.
        if (h->decl.signature != imp.signature) {
            if (error) *error = "host function " + imp.name + " is declared differently";
            return nullptr;
        }
        p->hosts.push_back(h);
    }
    // Starts at 1 because function 0 is the main body, which cannot be run as a procedure.
    for (size_t i = 1; i < p->prog.funcs.size(); ++i) {
        const TFunc& f = p->prog.funcs[i];
        if (f.exported && !f.name.empty()) p->exports.emplace(f.name, static_cast<int>(i));
    }
    return p;
}

bool TScriptEngine::LoadData(std::string_view bytecode) {
    // Comparing the whole blob keeps the program and any kept globals when identical bytes are
    // loaded again.
    if (m_Impl->current && m_Impl->currentBlob == bytecode) return true;
    // Cleared before loading, so a failed load leaves no current program and leaves its reason in
    // loadError.
    m_Impl->current.reset();
    m_Impl->currentBlob.clear();
    m_Impl->globalsSet = false;
    m_Impl->loadError.clear();
    auto p = Load(bytecode, &m_Impl->loadError);
    if (!p) return false;
    m_Impl->current = std::move(p);
    m_Impl->currentBlob.assign(bytecode);
    return true;
}

const std::string& TScriptEngine::LoadError() const {
    return m_Impl->loadError;
}

int TScriptEngine::FindProcedure(std::string_view upperName) const {
    return m_Impl->current ? FindProcedure(*m_Impl->current, upperName) : -1;
}

int TScriptEngine::FindProcedure(const TScriptProgram& program, std::string_view upperName) const {
    auto it = program.exports.find(std::string(upperName));
    return it == program.exports.end() ? -1 : it->second;
}

bool TScriptEngine::RunMain() {
    if (!m_Impl->current) {
        // Reset so that LastError().raised is false: nothing raised, nothing was loaded.
        m_Impl->error = TScriptRuntimeError{};
        return false;
    }
    return RunMain(*m_Impl->current);
}

void TScriptEngine::KeepGlobals(bool keep) {
    m_Impl->keepGlobals = keep;
    // Whatever the setting, the next kept run starts from fresh globals.
    m_Impl->globalsSet = false;
}

bool TScriptEngine::RunProcedure(int index, std::span<const TScriptValue> args,
                                 TScriptValue* result) {
    if (!m_Impl->current) {
        m_Impl->error = TScriptRuntimeError{};
        return false;
    }
    return RunProcedure(*m_Impl->current, index, args, result);
}

bool TScriptEngine::RunMain(const TScriptProgram& program) {
    return m_Impl->Run(program, 0, {}, nullptr);
}

bool TScriptEngine::RunProcedure(const TScriptProgram& program, int index,
                                 std::span<const TScriptValue> args, TScriptValue* result) {
    // Turning 0 into -1 makes Run refuse it with erOutOfProcRange rather than run the main body.
    if (index == 0) index = -1;  // the main body is not a procedure
    return m_Impl->Run(program, index, args, result);
}

std::vector<TScriptValueKind> TScriptEngine::ProcedureParams(int index) const {
    std::vector<TScriptValueKind> kinds;
    if (!m_Impl->current || index <= 0 ||
        static_cast<size_t>(index) >= m_Impl->current->prog.funcs.size())
        return kinds;
    for (uint8_t p : m_Impl->current->prog.funcs[static_cast<size_t>(index)].params) {
        // Any parameter byte outside these cases maps to None.
        switch (p) {
            case PK_INT:
                kinds.push_back(TScriptValueKind::Integer);
                break;
            case PK_REAL:
            case PK_SINGLE:
            case PK_EXT:
                kinds.push_back(TScriptValueKind::Real);
                break;
            case PK_STR:
            case PK_CHAR:
                kinds.push_back(TScriptValueKind::String);
                break;
            case PK_BOOL:
                kinds.push_back(TScriptValueKind::Boolean);
                break;
            default:
                kinds.push_back(TScriptValueKind::None);
                break;
        }
    }
    return kinds;
}

const TScriptRuntimeError& TScriptEngine::LastError() const {
    return m_Impl->error;
}

}  // namespace lumora::script
