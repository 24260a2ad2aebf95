/*
 * Turns a profile name into its folder under the storage folder's profile folder. ProfileFolder
 * runs IsValidProfileName first, then checks whatever already sits at that path. If either check
 * fails, it logs and returns an empty path, which callers must test for. ScreenSetCopyName keeps
 * only the part after the last slash or backslash.
 */
#include "world/profile_folder.h"

#include "base/log.h"
#include "base/settings.h"

namespace fs = std::filesystem;

// Lengths count bytes, not characters. The checks run in order, and only the first failure sets
// reason.
bool IsValidProfileName(std::string_view vName, std::string& reason) {
    if (vName.empty()) {
        reason = "the name is empty";
        return false;
    }
    if (vName.size() > 32) {
        reason = "the name is longer than 32 characters";
        return false;
    }
    if (vName == "." || vName.find("..") != std::string_view::npos) {
        reason = "the name contains \"..\"";
        return false;
    }
    for (const char c : vName) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') {
            reason = "the name contains a folder separator";
            return false;
        }
        if (u < 0x20 || u == 0x7f) {
            reason = "the name contains a control character";
            return false;
        }
    }
    return true;
}

fs::path ProfilesRoot() {
    return fs::path(StorageFolder) / PROFILE_FOLDER;
}

fs::path ProfileFolder(std::string_view vName) {
    std::string reason;
    if (!IsValidProfileName(vName, reason)) {
        Log.LogError("Profile name \"" + std::string(vName) + "\" refused: " + reason,
                     "ProfileEngine");
        return {};
    }
    const fs::path folder = ProfilesRoot() / std::string(vName);
    std::error_code ec;
    // symlink_status does not follow links, so a link is refused even when it points at a folder.
    // A path that does not exist yet passes.
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Log.LogError("Profile folder " + folder.string() + " is not a folder", "ProfileEngine");
        return {};
    }
    return folder;
}

std::string ScreenSetCopyName(std::string_view dataName) {
    const std::size_t slash = dataName.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? dataName : dataName.substr(slash + 1));
}
