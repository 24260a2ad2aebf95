/*
 * Builds a script statement that calls a declared host function, with the name taken from the
 * declaration and one literal argument for each parameter name between the parentheses. Groups are
 * split on semicolons and the names within a group on commas; the type after the colon picks the
 * literal.
 */
#pragma once
// A call of a declared host function with a plain value of each parameter's type, for tests
// that run every function of the catalogue.

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

#include "story/host_declarations.h"

inline std::string HostCallOf(std::string_view declaration) {
    std::string call = DeclaredFunctionName(declaration) + "(";
    const std::size_t open = declaration.find('(');
    const std::size_t close = declaration.find(')');
    // A declaration without both parentheses gives a call with no arguments.
    if (open != std::string_view::npos && close != std::string_view::npos) {
        std::stringstream groups(std::string(declaration.substr(open + 1, close - open - 1)));
        std::string group;
        bool first = true;
        while (std::getline(groups, group, ';')) {
            const std::size_t colon = group.find(':');
            // A group without a colon adds no argument.
            if (colon == std::string::npos) continue;
            std::string type = group.substr(colon + 1);
            for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Types are matched as substrings after lower-casing, in this order, and any other
            // type gets 1. For 'a, b: Single; s: String' the call ends with (0.5, 0.5, '');.
            const char* value = type.find("string") != std::string::npos    ? "''"
                                : type.find("single") != std::string::npos  ? "0.5"
                                : type.find("boolean") != std::string::npos ? "false"
                                                                            : "1";
            const auto names = 1 + std::count(group.begin(), group.begin() + colon, ',');
            for (long i = 0; i < names; ++i) {
                call += (first ? "" : ", ") + std::string(value);
                first = false;
            }
        }
    }
    return call + ");";
}
