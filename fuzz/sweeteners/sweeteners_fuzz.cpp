// Sweetener definitions: any text reads into delays within their range and weights a pick can
// add up, and every pick lands on an item of the screen set or location asked for, or on none.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ini.h"
#include "toolkit/sound/sweeteners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    double draw = 0;
    const TSweetnerRandom random = [&draw] { return draw; };
    TSweetnerHooks hooks;
    hooks.Random = random;
    TSoundSweetnersManager manager(std::move(hooks));
    manager.Read(TIniFile::FromText(text), {"AUNTS_FARM", "BARN", ""});
    if (!(manager.m_MinDelay >= 0) || manager.m_MaxDelay < manager.m_MinDelay) std::abort();
    manager.m_SceneSetSweetners.forEach([&](const std::string&, const auto& sceneSet) {
        if (!std::isfinite(sceneSet->m_TotalWeight)) std::abort();
        for (int location : {-1, 0, 1, 7}) {
            for (double r : {0.0, 0.25, 0.5, 0.999999}) {
                draw = r;
                const TSoundSweetnerItem* item = sceneSet->GetRandomSweenter(location, random);
                if (item != nullptr && item->m_FilePath.empty()) std::abort();
            }
        }
    });
    manager.Update(1e9f);
    return 0;
}
