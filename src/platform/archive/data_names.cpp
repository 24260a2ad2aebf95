/*
 * Turns data names into real paths using one global, mutex-guarded state: the application folder,
 * the trusted roots and a cache of each folder's entry names, upper-cased. Resolve is the shared
 * path. An absolute name must fall inside a trusted root; a relative one is split by
 * SplitDataName. Walk then matches each component against the disk, trying the exact name first,
 * then the cached listing, then one fresh rescan. Reads need a regular file at the end, while
 * writes keep the unmatched tail as written.
 */
#include "platform/archive/data_names.h"

#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "base/text.h"

namespace fs = std::filesystem;

namespace lumora {

namespace {

// Every field is read and written only with Lock held: the public functions take it, and the
// helpers in the unnamed namespace expect it to be held already.
struct TResolverState {
    std::mutex Lock;
    fs::path ApplicationFolder;
    std::vector<fs::path> TrustedRoots;
    // Folder -> (upper-cased entry name -> entry name as stored).
    std::unordered_map<std::string, std::map<std::string, std::string>> Index;
};

// A function-local static, created on the first call and shared by every thread.
TResolverState& State() {
    static TResolverState state;
    return state;
}

// Refuses an empty component (from a doubled or trailing separator), the folder itself or its
// parent, anything with a drive colon, and an embedded NUL.
bool IsRefusedComponent(std::string_view component) {
    return component.empty() || component == "." || component == ".." ||
           component.find(':') != std::string_view::npos ||
           component.find('\0') != std::string_view::npos;
}

// Rescans `folder` into the index. Caller holds the lock.
const std::map<std::string, std::string>& IndexFolder(TResolverState& state,
                                                      const fs::path& folder) {
    // The listing is built aside and moved in whole, so even an iteration cut short by an error
    // replaces the old entry. When two names differ only in case, emplace keeps the first one the
    // iterator yields.
    std::map<std::string, std::string> entries;
    std::error_code error;
    // Errors end the loop quietly, so an unreadable or missing folder leaves an empty listing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        entries.emplace(UpperCase1252(name), name);
    }
    auto& slot = state.Index[folder.string()];
    slot = std::move(entries);
    return slot;
}

// The entry of `folder` whose name matches `component` ignoring case, or nothing.
std::optional<fs::path> MatchComponent(TResolverState& state, const fs::path& folder,
                                       const std::string& component) {
    std::error_code error;
    fs::path exact = folder / component;
    // The name as written is tried first, so a case-exact match needs no listing. symlink_status
    // makes a dangling link count as present.
    if (fs::exists(fs::symlink_status(exact, error))) return exact;
    std::string key = UpperCase1252(component);
    auto cached = state.Index.find(folder.string());
    if (cached != state.Index.end()) {
        auto hit = cached->second.find(key);
        // A cached hit is checked again on disk, because the entry may have gone since the scan.
        if (hit != cached->second.end() &&
            fs::exists(fs::symlink_status(folder / hit->second, error))) {
            return folder / hit->second;
        }
    }
    // The listing may be stale (the game writes into the storage folder): look once more.
    const auto& fresh = IndexFolder(state, folder);
    // There is no second existence check here, because the listing has just been read.
    auto hit = fresh.find(key);
    if (hit == fresh.end()) return {};
    return folder / hit->second;
}

// Walks `components` below `base`. With `allowMissingTail` the unmatched rest is appended as is.
std::optional<fs::path> Walk(TResolverState& state, fs::path base,
                             const std::vector<std::string>& components, bool allowMissingTail) {
    // Each matched component becomes the real base for the next one, so "DATA\art" can resolve to
    // "data/Art" one level at a time.
    for (size_t i = 0; i < components.size(); ++i) {
        auto next = MatchComponent(state, base, components[i]);
        if (!next) {
            // A read fails as soon as one component is absent. A write keeps the matched prefix
            // and appends the rest verbatim. For example, with only "data" present,
            // "Data\New\x.sav" becomes <app>/data/New/x.sav.
            if (!allowMissingTail) return {};
            for (size_t j = i; j < components.size(); ++j) base /= components[j];
            return base;
        }
        base = *next;
    }
    return base;
}

// A trusted root that contains the absolute `name`, and the components below it.
std::optional<std::pair<fs::path, std::vector<std::string>>> SplitTrusted(
    const TResolverState& state, std::string_view name) {
    for (const fs::path& root : state.TrustedRoots) {
        auto rootText = root.string();
        std::string text(name);
        // The name must be strictly longer than the root and start with it as text. Root "/tmp/r"
        // and name "/tmp/rx/f" pass this test but fail the next one, because the character after
        // the prefix is not a separator.
        if (text.size() <= rootText.size() || text.compare(0, rootText.size(), rootText) != 0) {
            continue;
        }
        std::string_view rest(text);
        rest.remove_prefix(rootText.size());
        if (!rest.empty() && rest.front() != '/' && rootText.back() != '/') continue;
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        // The remainder is checked like any data name, so ".." cannot climb back out of the root.
        auto components = SplitDataName(rest);
        // The first root that accepts the name wins.
        if (components) return std::make_pair(root, *components);
    }
    return {};
}

std::optional<fs::path> Resolve(std::string_view name, bool forWrite) {
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    // A leading slash marks an absolute path, accepted only inside a trusted root. A leading
    // backslash falls through and is refused by SplitDataName.
    if (!name.empty() && name.front() == '/') {
        auto trusted = SplitTrusted(state, name);
        if (!trusted) return {};
        return Walk(state, trusted->first, trusted->second, forWrite);
    }
    auto components = SplitDataName(name);
    if (!components) return {};
    // With no folder set, names are relative to the current directory at the time of the call.
    fs::path base = state.ApplicationFolder.empty() ? fs::current_path() : state.ApplicationFolder;
    return Walk(state, base, *components, forWrite);
}

}  // namespace

void SetApplicationFolder(const fs::path& vFolder) {
    std::error_code error;
    fs::path absolute = fs::absolute(vFolder, error);
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    // When absolute() fails, the folder is kept as given. The cached listings are dropped together
    // with the old folder.
    state.ApplicationFolder = error ? vFolder : absolute.lexically_normal();
    state.Index.clear();
}

fs::path ApplicationFolder() {
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    return state.ApplicationFolder.empty() ? fs::current_path() : state.ApplicationFolder;
}

void AddTrustedRoot(const fs::path& vFolder) {
    std::error_code error;
    // Roots are stored normalised and without trailing slashes ("/" alone is kept), because
    // SplitTrusted compares them as plain text prefixes.
    fs::path absolute = fs::absolute(vFolder, error).lexically_normal();
    std::string text = absolute.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    state.TrustedRoots.emplace_back(text);
}

void ClearTrustedRoots() {
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    state.TrustedRoots.clear();
}

std::optional<std::vector<std::string>> SplitDataName(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/') return {};
    std::vector<std::string> components;
    size_t start = 0;
    // The `<=` lets a name that ends in a separator yield a final empty component, which is then
    // refused.
    while (start <= name.size()) {
        // Both separators split, so "data/Art\UI" gives {data, Art, UI}.
        size_t end = name.find_first_of("\\/", start);
        std::string_view component = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (IsRefusedComponent(component)) return {};
        components.emplace_back(component);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return components;
}

std::optional<fs::path> ResolveDataName(std::string_view name) {
    auto path = Resolve(name, false);
    std::error_code error;
    // Resolving is not enough for a read: the result must be an existing regular file, so a folder
    // name yields nothing.
    if (!path || !fs::is_regular_file(*path, error)) return {};
    return path;
}

std::optional<fs::path> ResolveDataNameForWrite(std::string_view name) {
    // There is no existence check, because the file may not exist yet.
    return Resolve(name, true);
}

void ForgetDirectoryIndex() {
    TResolverState& state = State();
    std::lock_guard lock(state.Lock);
    state.Index.clear();
}

}  // namespace lumora
