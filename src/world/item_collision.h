#pragma once
// Live collision hierarchies for hit testing, built from the records an item keeps.

#include <memory>

#include "toolkit/collision/bounding_hierarchy.h"
#include "world/stored_hierarchy.h"

// Null (logged by the toolkit) when the record cannot be turned into volumes.
std::unique_ptr<TBoundingHierarchy> BuildBoundingHierarchy(const TStoredHierarchy& stored);
