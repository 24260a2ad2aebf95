#pragma once
// Checked non-owning links live at the bottom of the tree (sprites use them too).
#include "base/weak_ref.h"
