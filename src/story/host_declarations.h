#pragma once
// The catalogue of host functions that item scripts may call, as Pascal declarations.

#include <string_view>
#include <vector>

const std::vector<std::string_view>& HostFunctionDeclarations();
