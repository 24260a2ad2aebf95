/*
 * Holds the host-function declarations, in Pascal syntax, that item scripts compile against, and
 * declares them all to a script engine. DeclareHostFunctions walks the list in order and takes
 * each function's name with DeclaredFunctionName. It asks the caller's makeDefault for the
 * callable that name starts with, then hands declaration and callable to the engine. Bind, in the
 * host-function files, later calls BindHostFunction under the same name and logs a name the engine
 * rejects as undeclared. After the loop the uses and export hooks are installed, whatever the
 * declarations' outcome.
 */
#include "story/host_declarations.h"

#include "base/log.h"

// The Pascal declaration of every host function, exactly as scripts see it (parameter names and
// letter case included). Each is bound under the upper-case form of its name.
const std::vector<std::string_view>& HostFunctionDeclarations() {
    // Built once, on the first call, as a function-local static, whose initialization C++ runs
    // once even under concurrent first calls. The views refer to string literals, so they stay
    // valid for the whole program. Some declarations are split into adjacent literals, which the
    // compiler joins into one element, so each still counts as one entry. A comma missing between
    // two whole entries would join them the same way and yield one malformed declaration.
    static const std::vector<std::string_view> declarations = {
        "function GetName() : string;",
        "function IsVisible() : boolean;",
        "procedure SetVisible(value : boolean);",
        "function IsItemVisible(itemId : string) : boolean;",
        "procedure SetItemVisible(itemId : string;value : boolean);",
        "function IsActive() : boolean;",
        "procedure SetActive(value : boolean);",
        "procedure SetActiveVisible(vValue:Boolean);",
        "function IsItemActive(itemId : string) : boolean;",
        "procedure SetItemActive(itemId : string;value : boolean);",
        "procedure SetItemActiveVisible(itemId : string; value : boolean);",
        "function GetItemRole(itemId : string) : integer;",
        "procedure SetItemRole(itemID : string; value : integer);",
        "procedure SetLayer(value : integer);",
        "procedure SetItemLayer(itemID : string; value : integer);",
        "function GetZOrder() : integer;",
        "procedure SetZOrder(value : integer);",
        "function GetItemZOrder(itemId : string) : integer;",
        "procedure SetItemZOrder(itemId : string;value : integer);",
        "function GetDisplayMask() : integer;",
        "procedure SetDisplayMask(value : integer);",
        "function GetItemDisplayMask(itemId : string) : integer;",
        "procedure SetItemDisplayMask(itemId : string;value : integer);",
        "function GetGlowFactor() : integer;",
        "procedure SetGlowFactor(value : integer);",
        "function GetItemGlowFactor(itemId : string) : integer;",
        "procedure SetItemGlowFactor(itemId : string;value : integer);",
        "function IsHintVisible() : boolean;",
        "procedure SetShowHint(value : boolean);",
        "function IsItemHintVisible(itemId : string) : boolean;",
        "procedure SetItemShowHint(itemId : string;value : boolean);",
        "function GetHintString() : string;",
        "procedure SetHintString(value : string);",
        "function GetItemHintString(itemId : string) : string;",
        "procedure SetItemHintString(itemId : string;value : string);",
        "procedure ShowItemHint(itemID : string; showLens,showFlash,showTool : boolean; hintID : "
        "integer);",
        "procedure SetCursor(vCursorID:Byte);",
        "function GetCursor():Byte;",
        "procedure SetItemCursor(vItemID:String; vCursorID:Byte);",
        "function GetItemCursor(vItemID:String):Byte;",
        "procedure SetPhotoEvent(value : boolean);",
        "procedure SetItemPhotoEvent(itemId : string; value : boolean);",
        "procedure TogglePhotoEvent();",
        "procedure ToggleItemPhotoEvent(itemId : string);",
        "procedure EnableClipping;",
        "procedure DisableClipping;",
        "procedure SetClipRectangle(left,top,width,height : integer);",
        "procedure SetNonInteractiveMode(value : boolean);",
        "function GetNonInteractiveMode() : boolean;",
        "function GetValue(varID : integer) : single;",
        "procedure SetValue(varID : integer; value : single);",
        "function GetItemValue(itemId : string; varID : integer) : single;",
        "procedure SetItemValue(itemId : string; varID : integer; value : single);",
        "function GetString(varID : integer) : string;",
        "procedure SetString(varID : integer; value : string);",
        "function GetItemString(itemId : string; varID : integer) : string;",
        "procedure SetItemString(itemId : string; varID : integer; value : string);",
        "function GetFriendlyValue(varName : string) : single;",
        "procedure SetFriendlyValue(varName : string; value : single);",
        "function GetFriendlyString(varName : string) : string;",
        "procedure SetFriendlyString(varName : string; value : string);",
        "function GetItemFriendlyValue(itemID, varName : string) : single;",
        "procedure SetItemFriendlyValue(itemID, varName : string; value : single);",
        "function GetItemFriendlyString(itemID, varName : string) : string;",
        "procedure SetItemFriendlyString(itemID, varName : string; value : string);",
        "procedure SetGlobalVariableValue(varID : integer; value : single);",
        "function GetGlobalVariableValue(varID : integer) : single;",
        "procedure SetGlobalVariableString(varID : integer; value : string);",
        "function GetGlobalVariableString(varID : integer): string;",
        "procedure SetGlobalFriendlyValue(varName : string; value : single);",
        "function GetGlobalFriendlyValue(varName : string) : single;",
        "procedure SetGlobalFriendlyString(varName : string; value : string);",
        "function GetGlobalFriendlyString(varName : string) : string;",
        "procedure SetPath(pathID : string);",
        "procedure SetItemPath(itemID,pathID : string);",
        "procedure SetItemPathNode(itemID,pathID : string; nodeID : integer);",
        "function GetCurrentPath() : string;",
        "function GetItemCurrentPath(itemID: string) : string;",
        "function GetCurrentPathNode() : integer;",
        "function GetItemCurrentPathNode(itemID: string) : integer;",
        "function GetCurrentX() : single;",
        "function GetCurrentY() : single;",
        "function GetCurrentScreenX() : integer;",
        "function GetCurrentScreenY() : integer;",
        "function GetCurrentAngle() : Single;",
        "function GetItemCurrentX(itemID: string) : single;",
        "function GetItemCurrentY(itemID: string) : single;",
        "function GetItemCurrentScreenX(itemID: string) : integer;",
        "function GetItemCurrentScreenY(itemID: string) : integer;",
        "function GetItemCurrentAngle(itemID: string) : Single;",
        "function GetReferenceX() : single;",
        "function GetReferenceY() : single;",
        "function GetReferenceAngle() : Single;",
        "function GetItemReferenceX(itemID: string) : single;",
        "function GetItemReferenceY(itemID: string) : single;",
        "function GetItemReferenceAngle(itemID: string) : Single;",
        "procedure SetReferencePoint(x,y:single;angle:Single);",
        "procedure SetItemReferencePoint(itemID : string; x,y:single;angle:Single);",
        "function GetMouseX() : single;",
        "function GetMouseY() : single;",
        "procedure ItemMouseAvoid( itemNameID : string; centerX, centerY, radius : single );",
        "procedure ItemMouseFollow( itemNameID : string; centerX, centerY, radius : single );",
        "procedure MoveToLocation(locationID,transitionType,transitionFrontScreen : "
        "string;speedFactor : single; transType : string);",
        "procedure GotoScreenSet(filename : string);",
        "procedure GotoScreenSetWithZoom(vFileName:String; vCenterX:Single; vCenterY:Single; "
        "vMaxZoom:Single; vDuration:Single; vTransitionType:string);",
        "procedure SetMaingroundBackgroundImage(vLocation:Integer; vVisualName:String);",
        "procedure ChangeLens(lensID : string);",
        "function GetCurrentLens() : string;",
        "function HasItem(itemName : string) : boolean;",
        "function IsItemInPlayerInventory(vInventoryName:string):Boolean;",
        "function HasLens(lensName : string) : boolean;",
        "procedure AddMeToPlayerInventory();",
        "procedure AddMeToPlayerInventoryFromPos(vXPos:Single; vYPos:Single);",
        "procedure AddItemToPlayerInventory(itemID : string);",
        "procedure AddItemToPlayerInventoryFromPos(vItemID:String; vXPos:Single; vYPos:Single);",
        "procedure RemoveItemFromPlayerInventory(itemID : string);",
        "procedure AddInventoryItem(vInventoryName:String; vIconPath:String; "
        "vCursorIconPath:String; vNumberOfUses:Integer; vRenderCursorIconInInventory:Boolean);",
        "procedure AddInventoryItemFromPos(vInventoryName:String; vIconPath:String; "
        "vCursorIconPath:String; vNumberOfUses:Integer; vRenderCursorIconInInventory:Boolean; "
        "xPos,yPos:integer);",
        "procedure PickupTool(itemName : string);",
        "procedure PutdownTool();",
        "procedure SetPhotoTarget(ingredientName : string);",
        "procedure AddItemToPlayerInventoryWithPhoto(itemID : string);",
        "procedure AddItemToPlayerInventoryFromPosWithPhoto(vItemID:String; vXPos:Single; "
        "vYPos:Single);",
        "procedure AddItemToFind(vItemName:String; vDisplayName:String; vIsTool:Boolean; "
        "vInventoryName:String; vIconPath:String; vCursorPath:String; "
        "vRenderCursorInInventory:Boolean; vScreenSet:String; vScreenID:Integer; "
        "vIsLocked:Boolean; vNumOfUses:Integer);",
        "procedure AddIngredient( screenSet : string; screenID : integer; ItemName : string; "
        "DisplayedName : string; locked : boolean);",
        "procedure RemoveItemToFind(vItemName:String; vScreenSet:String);",
        "procedure RemoveIngredient( ItemName : string );",
        "function IsItemInItemToFindList(vItemName:String; vScreenSet:String):Boolean;",
        "function GetNumberOfItemsToFindLeft(vScreenSet:String):Integer;",
        "function GetIngrLeft() : integer;",
        "function GetItemLocked(itemId : string) : boolean;",
        "procedure SetItemLocked( itemID : string; value : boolean);",
        "procedure ShowIngredients;",
        "procedure AddTask(taskLabel : string);",
        "procedure AddSubTask(vNewTask:String; vParentTask:String);",
        "procedure RemoveTask(taskLabel : string);",
        "function DoesTaskExist(vTaskLabel:String):Boolean;",
        "procedure SetHighlightedTask(vTaskLabel:String);",
        "procedure ReplaceTask(vOldTask:String; vNewTask:String; vNewParentTask:String);",
        "procedure PlaySoundEffect(filename : string; volume : single);",
        "procedure PauseSoundEffect(vFileName : string);",
        "procedure ResumeSoundEffect(vFileName : string);",
        "procedure StopSoundEffect(vFileName : string);",
        "procedure PlayBackgroundMusic(filename : string);",
        "procedure PlayBackgroundMusicNoFade(filename : string);",
        "procedure StopBackgroundMusic();",
        "procedure StopBackgroundMusicNofade;",
        "function GetCurrentMusic():string;",
        "function PlayLoopingSoundEffect(soundID :string;filename : string; volume : single; "
        "fadingInTimeMs : integer) : integer;",
        "procedure StopLoopingSoundEffect(soundID : string; fadingOutTimeMs : integer);",
        "procedure PauseLoopingSoundEffect(soundID : string);",
        "procedure ResumeLoopingSoundEffect(soundID : string);",
        "procedure SetLoopingSoundEffectVolume(soundID : string; volume : single);",
        "function GetLoopingSoundEffectVolume(soundID : string) : single;",
        "function IsLoopingSoundEffectPlaying(soundID : string) : boolean;",
        "function GetLabelFromID(vLabelID:string):string;",
        "procedure ShowDialog(vLabel:String; vAvatarPath:String);",
        "procedure ShowDialogDetailed(vLabel:String; vAvatarPath:String; vXPos:Single; "
        "vYPos:Single; vMaxTextWidth:Single);",
        "procedure ShowDialogInfo(vLabel,vInfoLabel,vAvatarPath : string);",
        "procedure ShowDialogSeries(vAvatarPath:String; vLabel1, vLabel2, vLabel3, vLabel4, "
        "vLabel5, vLabel6, vLabel7, vLabel8, vLabel9, vLabel10:String);",
        "procedure ShowDialogSeriesDetailed(vAvatarPath:String; vXPos:Single; vYPos:Single; "
        "vMaxTextWidth:Single; vLabel1, vLabel2, vLabel3, vLabel4, vLabel5, vLabel6, vLabel7, "
        "vLabel8, vLabel9, vLabel10:String);",
        "procedure ShowTip(labelID : string);",
        "procedure PlayCutscene(filename : string);",
        "procedure PlayCutsceneTriggerItem(filename,ItemIDToTrigger : string);",
        "procedure PlayVideo(vVideoPath:String; vAudioPath:String; vXPos:Single; vYPos:Single);",
        "procedure LaunchVignette(vignetteName : string; itemIDToTrigger : string);",
        "procedure CloseVignette(vignetteName:String);",
        "function GetVignetteCompleted(vignetteName : string):Boolean;",
        "procedure LaunchMinigame(minigameName : string; itemIDToTrigger : string);",
        "procedure CreateEmitter(vEmitterID:String; vEmitterType:String; vRenderAboveItem:Boolean; "
        "vInheritRotation:Boolean; vInheritScale:Boolean; vInheritAlpha:Boolean; vIndex:Integer);",
        "procedure DeleteEmitter(vEmitterID:String);",
        "procedure StartEmitter(vEmitterID:String);",
        "procedure StopEmitter(vEmitterID:String);",
        "procedure PauseEmitter(vEmitterID:String);",
        "procedure UpdateEmitter(vEmitterID:String);",
        "function DoesEmitterExist(vEmitterID:String):Boolean;",
        "procedure SetRenderEmitterAboveItem(vEmitterID:String; vRenderAboveItem:Boolean);",
        "procedure SetEmitterInheritRotation(vEmitterID:String; vInheritRotation:Boolean);",
        "procedure SetEmitterInheritScale(vEmitterID:String; vInheritScale:Boolean);",
        "procedure SetEmitterInheritAlpha(vEmitterID:String; vInheritAlpha:Boolean);",
        "procedure CreateParticles( numParts : integer; r, g, b, partType : integer; size, speed, "
        "alphaStart, alphaEnd, beginX, beginY, endX, endY : single);",
        "procedure AddGlint(vItemID : string; vGroupID : string);",
        "procedure AddPositionGlint(vItemID : string; vGroupID : string; vX : single; vY : "
        "single);",
        "procedure RemoveGlint(vItemID : string; vGroupID : string);",
        "procedure SetGlintActive(vItemID : string; vGroupID : string; vActive : boolean);",
        "function IsGlintActive(vItemID : string; vGroupID : string) : boolean;",
        "procedure AddGlintGroup(vGroupID : string);",
        "procedure RemoveGlintGroup(vGroupID : string);",
        "procedure SetGlintGroupActive(vGroupID : string; vActive : boolean);",
        "function IsGlintGroupActive(vGroupID : string) : boolean;",
        "function getCurrentLevel() : integer;",
        "procedure CompleteLevel();",
        "procedure CompleteScreenSet();",
        "procedure IncProgress();",
        "function getCurrentProgression() : integer;",
        "procedure setCurrentProgression(value : integer);",
        "procedure EnableHints();",
        "procedure HideUI;",
        "procedure ShowUI;",
        "procedure AddBook();",
        "procedure SetShowLoadingScreen(vValue:Boolean);",
        "procedure launchTitleScreen();",
        "procedure ExitGame();",
        "procedure ShakeScreen(intensityRadius, duration : integer);",
        "procedure StopScreenShake;",
        "function GetChrono() : integer;",
        "function RandomNumber(range : integer) : integer;",
        "function Rand(min, max : integer) : integer;",
        "procedure DebugLog(messageText : string);",
        "procedure ClearLog();",
        "procedure AddRing();",
        "procedure AddStone();",
        "procedure IncPuzzles(screenID : integer);",
        "procedure DiscoverLore(id : integer; pageFly : boolean);",
        "procedure DiscoverLocation(levelID : integer; pageFly : boolean);",
        "procedure DiscoverScene(SceneSetID : integer; SceneID : integer; silent : boolean);",
        "function HasStoneRing() : boolean;",
        "function HasStoneRingComplete() : boolean;",
        "function GetNumStones() : integer;",
        "function IsLoreViewed(id : integer) : boolean;",
        "function IsLocationViewed(id : integer) : boolean;",
    };
    // Returned by reference, so every caller sees the same vector, in the order written above,
    // which is the order DeclareHostFunctions declares in.
    return declarations;
}

// Takes the word after the first space, up to the first bracket, colon, semicolon or space; it
// does not check that the first word is procedure or function.
std::string DeclaredFunctionName(std::string_view declaration) {
    // "procedure Name(...);", "function Name : type;", "procedure Name;"
    std::size_t start = declaration.find(' ');
    // A declaration with no space at all yields an empty name, which DeclareHostFunctions still
    // passes to makeDefault.
    if (start == std::string_view::npos) return {};
    while (start < declaration.size() && declaration[start] == ' ') ++start;
    // Only the spaces right after the keyword are skipped, so a keyword followed by two spaces and
    // then SetPath still gives SetPath.
    std::size_t end = start;
    // The scan stops at whichever delimiter comes first. For "function GetCursor():Byte;" start is
    // 9 and end stops at the bracket at 18, giving GetCursor. For "procedure EnableClipping;" it
    // stops at the semicolon, giving EnableClipping. In "procedure ItemMouseAvoid( itemNameID ..."
    // the bracket right after the name ends it.
    while (end < declaration.size() && declaration[end] != '(' && declaration[end] != ':' &&
           declaration[end] != ';' && declaration[end] != ' ') {
        ++end;
    }
    // The substring runs from start for end - start characters. When nothing follows the keyword
    // and its spaces, start equals the size and the result is empty rather than out of range.
    return std::string(declaration.substr(start, end - start));
}

bool DeclareHostFunctions(lumora::script::TScriptEngine& engine,
                          const TDefaultHostFunction& makeDefault) {
    // Starts true and only ever turns false, so one failure anywhere makes the result false while
    // the loop still declares the rest.
    bool all = true;
    // The range-for takes the reference from HostFunctionDeclarations, so the vector is built here
    // if no earlier call built it; each element is a view, copied cheaply.
    for (std::string_view declaration : HostFunctionDeclarations()) {
        // Fresh for each declaration, so an error text from one rejected declaration is never
        // reported with the next.
        std::string error;
        // For example, "procedure SetItemPath(itemID,pathID : string);" gives SetItemPath, the
        // name makeDefault receives, taken as written with its letter case.
        const std::string name = DeclaredFunctionName(declaration);
        // The engine parses the declaration and fills error on failure. makeDefault runs once per
        // declaration, including ones the engine then rejects, and an empty std::function would
        // throw std::bad_function_call at its first use here.
        if (!engine.DeclareHostFunction(declaration, makeDefault(name), &error)) {
            // The full declaration text goes into the message, so the failing entry can be found
            // in the list above exactly as written.
            Log.LogError("Cannot declare " + std::string(declaration) + ": " + error, "ScriptHost");
            all = false;
        }
    }
    // Installed after the loop, whatever its result. The uses hook answers true only for the
    // exact, case-sensitive text SYSTEM and false for any other unit name.
    engine.SetUsesHook([](std::string_view unit) { return unit == "SYSTEM"; });
    // The export hook answers true for every name it is given.
    engine.SetExportHook([](std::string_view) { return true; });
    // A false return leaves the engine with the declarations that did parse and with both hooks in
    // place.
    return all;
}
