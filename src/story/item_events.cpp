/*
 * Joins the world update to the script host. RaiseItemEvent turns an event number into a call to
 * the matching Execute function, passing only the fields of TItemEventArgs that the event uses. It
 * ignores any number it does not list. InstallItemEventDispatch stores this dispatcher, and
 * ApplyItemPathCoord, in the shared world hooks, which is how StartMove and SetItemPathNode get
 * positions applied.
 */
#include "story/item_events.h"

#include <algorithm>

#include "story/script_host.h"
#include "world/level_setup.h"
#include "world/world_constants.h"
#include "world/world_hooks.h"
#include "world/world_state.h"
#include "world/world_transition.h"
#include "world/world_update.h"

namespace {

// For path events, `text` is the path name and `number` is the node. Photo and mouse events pass
// `text` and `lens`; the hint event passes text, number and count.
void RaiseItemEvent(int eventID, const std::string& code, const TItemEventArgs& a) {
    switch (eventID) {
        case EVENT_ONPHOTO:
            ExecuteOnPhoto(code, a.text, a.lens);
            return;
        case EVENT_ONPHOTO_FLASH:
            ExecuteOnPhotoFlash(code, a.text, a.lens);
            return;
        case EVENT_ONMOUSE_OVER:
            ExecuteOnMouseOver(code, a.text, a.lens);
            return;
        case EVENT_ONMOUSE_OVER_LOST:
            ExecuteOnMouseOverLost(code, a.text, a.lens);
            return;
        case EVENT_ONPATH_NODE_REACH:
            ExecuteOnPathNode(code, a.text, a.number);
            return;
        case EVENT_ONPATH_END:
            ExecuteOnPathEnd(code, a.text);
            return;
        case EVENT_ONPATH_START:
            ExecuteOnPathStart(code, a.text);
            return;
        case EVENT_ONANIMATION_FRAME:
            ExecuteOnAnimationFrame(code, a.text, a.number);
            return;
        case EVENT_ONPLAYER_SHOWSCREEN:
            ExecuteOnPlayerShowScreen(code);
            return;
        case EVENT_ONPLAYER_EXITSCREEN:
            ExecuteOnPlayerExitScreen(code);
            return;
        case EVENT_ONSCREEN_LOAD:
            ExecuteOnScreenSetLoad(code);
            return;
        case EVENT_ONSCREEN_UNLOAD:
            ExecuteOnScreenSetUnload(code);
            return;
        case EVENT_ONHINT:
            ExecuteHintOverride(code, a.text, a.number, a.count);
            return;
        case EVENT_ONCUTSCENE_COMPLETED:
            ExecuteOnCutsceneCompleted(code);
            return;
        case EVENT_ONVIDEO_COMPLETED:
            ExecuteOnVideoCompleted(code);
            return;
        case EVENT_ONVIGNETTE_CLOSED:
            ExecuteOnVignetteClosed(code, a.text);
            return;
        default:
            return;
    }
}

}  // namespace

// Overwrites any hooks installed earlier.
void InstallItemEventDispatch() {
    TWorldHooks& hooks = WorldHooks();
    hooks.raiseItemEvent = RaiseItemEvent;
    hooks.applyItemPathCoord = ApplyItemPathCoord;
}
