/*
 * Turns a screen-set file into bytes and back. The Put functions write each field in a fixed order
 * through TLevelByteWriter, and the Get functions read the same order back through
 * TLevelByteReader, so any field added, moved or resized must change both sides and the matching
 * *_FILE_SIZE constant together. On reading, each fixed run of fields is checked as one record,
 * and each list count is checked before any list is sized. Items hold animations, moves, emitters
 * and collision hierarchies, which nest to any depth. The Current layout puts the file's total
 * length in front, which LooksLikeCurrentFormat compares with the real size. DecodeLevelVisuals
 * reads only the visual list from the start of a file.
 */
#include "world/level_codec.h"

#include <limits>
#include <memory>

namespace {

// A hierarchy's head is its 256-byte name and its volume and child counts. One with no volumes and
// no children is only this head, so this is also the smallest size a child can take.
constexpr std::size_t HIERARCHY_MIN_SIZE = 256 + 4 + 4;
// The smallest volume is a pixel-perfect one: its type byte and then its tint, with no name.
constexpr std::size_t VOLUME_MIN_SIZE = 1 + 3;  // type byte + pixel-exact tint
// Three 4-byte floats: x, y and z.
constexpr std::size_t VERTEX_SIZE = 12;
// The limit passed for lists kept in vectors. These have no fixed array, so the limit itself
// guards no index.
constexpr int32_t UNBOUNDED = std::numeric_limits<int32_t>::max();

// ---- writing ----

void Put(TLevelByteWriter& out, const TKeyWord& k) {
    // The key string comes before the id, and Get(TRecord&, TKeyWord&) reads them in that order.
    out.Short(k.key);
    out.I32(k.id);
}

void Put(TLevelByteWriter& out, const itemVar& v) {
    out.F32(v.floatValue);
    out.Short(v.stringValue);
}

void Put(TLevelByteWriter& out, const TStoredPoint& p) {
    out.F32(p.x);
    out.F32(p.y);
    out.F32(p.z);
}

// The type byte goes first because GetVolume picks the record to read from it. Only a polygon
// writes a count, and it does so after its tint.
void PutVolume(TLevelByteWriter& out, const TStoredVolume& v) {
    out.U8(static_cast<uint8_t>(v.type));
    switch (v.type) {
        case TStoredVolumeType::Circle:
            out.Short(v.name);
            out.F32(v.radius);
            Put(out, v.center);
            out.Bytes(v.tint);
            break;
        case TStoredVolumeType::Box:
            out.Short(v.name);
            Put(out, v.min);
            Put(out, v.max);
            out.Bytes(v.tint);
            break;
        case TStoredVolumeType::Polygon:
            out.Short(v.name);
            out.Bytes(v.tint);
            out.I32(static_cast<int32_t>(v.vertex.size()));
            for (const auto& p : v.vertex) Put(out, p);
            break;
        case TStoredVolumeType::PixelPerfect:
            out.Bytes(v.tint);
            break;
    }
}

// Every slot of adjacentLevelId is written, whatever nbAdjacentLevel says, so the head of a
// location keeps a fixed size. Only the first nbHints hints are written.
void PutLocation(TLevelByteWriter& out, const TLevelLocation& loc) {
    Put(out, loc.key);
    Put(out, loc.mainLayer);
    Put(out, loc.frontLayer);
    out.I32(loc.BgX);
    out.I32(loc.BgY);
    out.I32(loc.nbAdjacentLevel);
    for (int32_t id : loc.adjacentLevelId) out.I32(id);
    out.I32(loc.nbHints);
    for (int h = 0; h < loc.nbHints; ++h) {
        const TLocationHint& hint = loc.hints[h];
        out.I32(hint.order_id);
        out.I32(hint.item_id);
        out.I32(hint.item_path_id);
        out.I32(hint.item_to_highlight_id);
        out.I32(hint.count);
        out.I32(hint.valueID);
        Put(out, hint.valueQuant);
        out.Bool(hint.valueUseString);
        out.Bool(hint.valueUseFloat);
        out.Bool(hint.itemOnScreen);
        out.Bool(hint.path);
        out.Bool(hint.value);
        out.Short(hint.required_tool);
        out.Short(hint.required_lens);
        out.Bool(hint.showFlash);
        out.Bool(hint.showTool);
        out.Bool(hint.showLens);
        out.Bool(hint.matched);
    }
}

void PutAnimation(TLevelByteWriter& out, const TItemAnimation& a) {
    Put(out, a.key);
    Put(out, a.FrameVisual);
    out.I32(a.FrameStart);
    out.I32(a.FrameEnd);
    out.I32(a.FrameDuration);
    out.Bool(a.FrameLoop);
    out.Bool(a.FrameSwapX);
    out.Bool(a.FrameSwapY);
    out.I32(a.CellWidth);
    out.I32(a.CellHeight);
    out.F32(a.m_CenterX);
    out.F32(a.m_CenterY);
    out.F32(a.m_HintOffsetX);
    out.F32(a.m_HintOffsetY);
    out.Short(a.m_BoundingHierarchyName);
}

void PutMove(TLevelByteWriter& out, const TItemMove& m) {
    Put(out, m.key);
    out.Bool(m.MoveLoop);
    out.Bool(m.doBezier);
    // The count written is the number of steps actually held, so the file stays readable.
    out.I32(static_cast<int32_t>(m.step.size()));
    for (const TMoveStep& s : m.step) {
        out.F32(s.x);
        out.F32(s.y);
        out.F32(s.angle);
        out.F32(s.zoomx);
        out.F32(s.zoomy);
        out.F32(s.alpha);
        out.I32(s.dt);
        out.U8(s.darkness);
        Put(out, s.animation);
        out.Bool(s.isAbsolute);
    }
}

// Whole arrays are written (handleEvent, variable, friendlyVariable and the script buffer) because
// GetItemHead reads them as one fixed-size record. Animations and emitters are written only up to
// their counts.
void PutItem(TLevelByteWriter& out, const TItemCoreStuff& it) {
    out.Short(it.filename);
    Put(out, it.key);
    Put(out, it.location);
    Put(out, it.icon);
    Put(out, it.glowImage);
    out.U8(it.specificRole);
    out.U8(it.specificCursor);
    // The script's used length is stored, but the whole buffer follows it.
    out.I32(it.source.size);
    out.Bytes(it.source.script);
    for (bool b : it.handleEvent) out.Bool(b);
    Put(out, it.defaultMove);
    out.F32(it.XStart);
    out.F32(it.YStart);
    out.F32(it.ANStart);
    out.F32(it.ZoomStartX);
    out.F32(it.ZoomStartY);
    out.U8(it.layer);
    out.I32(it.displayMask);
    out.I32(it.zOrder);
    out.Bool(it.visible);
    out.Bool(it.active);
    out.Bool(it.showHint);
    out.I32(0);  // glowFactor is runtime state and is never stored
    out.F32(it.glowCenterX);
    out.F32(it.glowCenterY);
    out.I32(it.glowZOrder);
    out.Short(it.hintName);
    for (const itemVar& v : it.variable) Put(out, v);
    // All friendlyVariable slots are written, not only the first nbFriendlyVariables of them.
    out.I32(it.nbFriendlyVariables);
    for (const itemFriendlyVar& v : it.friendlyVariable) {
        out.Short(v.key);
        out.F32(v.floatValue);
        out.Short(v.stringValue);
    }
    out.U8(it.slowMotionFactor);
    out.I32(it.nbAnimations);
    for (int a = 0; a < it.nbAnimations; ++a) PutAnimation(out, it.animation[a]);
    // The count comes from the vector, not from nbMoves.
    out.I32(static_cast<int32_t>(it.move.size()));
    for (const TItemMove& m : it.move) PutMove(out, m);
    // This is the start of the state record. Its fields and their sizes must match
    // ITEM_STATE_FILE_SIZE.
    out.F32(it.X);
    out.F32(it.Y);
    out.F32(it.Angle);
    out.F32(it.SizeX);
    out.F32(it.SizeY);
    out.F32(it.Alpha);
    out.U8(it.Darkness);
    out.I32(it.DisableCoef);
    out.I32(it.IdleCoef);
    out.Short(it.currentPopupID);
    out.U8(it.currentPopupState);
    out.F32(it.currentPopupCoef);
    out.I32(it.currentPopupDX);
    out.I32(it.currentPopupDY);
    out.I32(it.currentAnimation);
    out.F32(it.currentFrameChrono);
    out.I32(it.currentFrame);
    out.I32(it.currentMove);
    out.Bool(it.isMouseOver);
    out.I32(it.currentStep);
    out.F32(it.StepChrono);
    out.Bool(it.MoveFinished);
    out.Bool(it.MustPlayStartPathEvent);
    out.Bool(it.MustApplyClipping);
    out.F32(it.ClipX);
    out.F32(it.ClipY);
    out.F32(it.ClipWidth);
    out.F32(it.ClipHeight);
    out.I32(it.m_NumEmitters);
    for (int e = 0; e < it.m_NumEmitters; ++e) {
        out.Short(it.m_Emitters[e]);
        out.Bool(it.m_RenderEmitterAboveItem[e]);
        out.Bool(it.m_EmitterInheritItemRotation[e]);
    }
    // Each hierarchy is written as its key and then the hierarchy in full, so a list entry takes
    // at least 256 + HIERARCHY_MIN_SIZE bytes.
    out.I32(static_cast<int32_t>(it.m_BoundingHierarchy.size()));
    for (const TItemHierarchy& h : it.m_BoundingHierarchy) {
        out.Short(h.key);
        EncodeHierarchy(h.hierarchy, out);
    }
}

// ---- reading ----
//
// Each fixed run of fields is one record: its size is checked against the bytes left once, then
// its fields are read unchecked. Which fields a record holds, and how many, is settled before it
// is read (a list's count comes first and sizes the record), so a record reader whose size is
// wrong fails on every file, not only on some.

using TRecord = TLevelRecordReader;

// A float followed by a string buffer of ITEM_PARAM_SIZE + 1 bytes.
constexpr std::size_t ITEM_VAR_FILE_SIZE = 4 + (ITEM_PARAM_SIZE + 1);
constexpr std::size_t FRIENDLY_VAR_FILE_SIZE = 2 * (ITEM_PARAM_SIZE + 1) + 4;
// The format number (2 bytes) and the labels file name.
constexpr std::size_t LEVEL_HEAD_FILE_SIZE = 2 + 256;
// The whole background grid, plus the default location keyword that is read in the same record.
constexpr std::size_t BACKGROUND_FILE_SIZE =
    (LEVEL_BG_MAX_X * LEVEL_BG_MAX_Y + 1) * KEYWORD_FILE_SIZE;
// The current location, the last music name, the hint item and the hint coefficient.
constexpr std::size_t LEVEL_TAIL_FILE_SIZE = 4 + 256 + 4 + 4;
constexpr std::size_t LOCATION_HEAD_FILE_SIZE = LOCATION_FILE_SIZE - 4;  // up to the hint count
constexpr std::size_t ITEM_HEAD_FILE_SIZE =
    256 + 4 * KEYWORD_FILE_SIZE + 2 + 4 + ITEM_MAX_SCRIPT_SIZE + EVENTS_MAX_TYPES +
    KEYWORD_FILE_SIZE + 5 * 4 + 1 + 2 * 4 + 3 + 4 * 4 + 33 + ITEM_MAX_PARAMS * ITEM_VAR_FILE_SIZE +
    4 + ITEM_MAX_PARAMS * FRIENDLY_VAR_FILE_SIZE + 1;
constexpr std::size_t MOVE_HEAD_FILE_SIZE = MOVE_FILE_SIZE - 4;  // up to the step count
// Worked sum: 24 + 1 + 8 + 65 + 1 + 28 + 1 + 8 + 3 + 16 = 155 bytes. That covers six floats,
// Darkness, two coefficients, the 65-byte popup name, the popup state, seven 4-byte fields,
// isMouseOver, two step fields, three flags and the clipping rectangle.
constexpr std::size_t ITEM_STATE_FILE_SIZE =
    6 * 4 + 1 + 2 * 4 + 65 + 1 + 7 * 4 + 1 + 2 * 4 + 3 + 4 * 4;
// Name, radius, center and tint.
constexpr std::size_t CIRCLE_FILE_SIZE = 256 + 4 + VERTEX_SIZE + 3;  // after the type byte
constexpr std::size_t BOX_FILE_SIZE = 256 + 2 * VERTEX_SIZE + 3;
// Name and tint. The vertex count and the vertices follow it.
constexpr std::size_t POLYGON_HEAD_FILE_SIZE = 256 + 3;
constexpr std::size_t TINT_FILE_SIZE = 3;
constexpr std::size_t HIERARCHY_HEAD_FILE_SIZE = HIERARCHY_MIN_SIZE;
// An item with no animations, moves, emitters or hierarchies: its head, state and four counts.
static_assert(ITEM_HEAD_FILE_SIZE + ITEM_STATE_FILE_SIZE + 4 * 4 == EMPTY_ITEM_FILE_SIZE);

// This mirrors Put(TLevelByteWriter&, const TKeyWord&) field by field.
void Get(TRecord& in, TKeyWord& k) {
    in.Short(k.key);
    k.id = in.I32();
}

void Get(TRecord& in, itemVar& v) {
    v.floatValue = in.F32();
    in.Short(v.stringValue);
}

void Get(TRecord& in, TStoredPoint& p) {
    p.x = in.F32();
    p.y = in.F32();
    p.z = in.F32();
}

// The same refusal as TLevelByteReader::Count, for a count read inside a record.
void CheckCount(const char* what, int32_t count, int32_t limit) {
    // For example, an adjacent-location count of 12 against a limit of 10 throws "bad adjacent
    // location count 12".
    if (count < 0 || count > limit) {
        throw TFileFormatError(std::string("bad ") + what + " count " + std::to_string(count));
    }
}

template <class T>
void ResizeForFile(std::vector<T>& list, int32_t count) {
    // Clearing first means that every element is newly built, even when the vector is being
    // reused. Resizing alone would keep the old leading elements. Callers have already checked
    // that count is not negative.
    list.clear();
    list.resize(static_cast<std::size_t>(count));
}

void GetPolygon(TLevelByteReader& in, TStoredVolume& v) {
    in.Record(POLYGON_HEAD_FILE_SIZE, [&v](TRecord& r) {
        r.Short(v.name);
        r.Bytes(v.tint);
    });
    // The vertices are then read in one record of n * 12 bytes.
    const int32_t n = in.Count("polygon vertex", UNBOUNDED, VERTEX_SIZE);
    ResizeForFile(v.vertex, n);
    in.Record(v.vertex.size() * VERTEX_SIZE, [&v](TRecord& r) {
        for (TStoredPoint& p : v.vertex) Get(r, p);
    });
}

// False for a type byte the reader does not know: such a volume has no record to read.
bool GetVolume(TLevelByteReader& in, TStoredVolume& v) {
    const uint8_t type = in.U8();
    // The type byte has already been read at this point. Any value above PixelPerfect is refused
    // before v.type is set.
    if (type > static_cast<uint8_t>(TStoredVolumeType::PixelPerfect)) return false;
    v.type = static_cast<TStoredVolumeType>(type);
    switch (v.type) {
        case TStoredVolumeType::Circle:
            in.Record(CIRCLE_FILE_SIZE, [&v](TRecord& r) {
                r.Short(v.name);
                v.radius = r.F32();
                Get(r, v.center);
                r.Bytes(v.tint);
            });
            break;
        case TStoredVolumeType::Box:
            in.Record(BOX_FILE_SIZE, [&v](TRecord& r) {
                r.Short(v.name);
                Get(r, v.min);
                Get(r, v.max);
                r.Bytes(v.tint);
            });
            break;
        case TStoredVolumeType::Polygon:
            GetPolygon(in, v);
            break;
        case TStoredVolumeType::PixelPerfect:
            in.Record(TINT_FILE_SIZE, [&v](TRecord& r) { r.Bytes(v.tint); });
            break;
    }
    return true;
}

void GetHint(TRecord& in, TLocationHint& hint) {
    hint.order_id = in.I32();
    hint.item_id = in.I32();
    hint.item_path_id = in.I32();
    hint.item_to_highlight_id = in.I32();
    hint.count = in.I32();
    hint.valueID = in.I32();
    Get(in, hint.valueQuant);
    hint.valueUseString = in.Bool();
    hint.valueUseFloat = in.Bool();
    hint.itemOnScreen = in.Bool();
    hint.path = in.Bool();
    hint.value = in.Bool();
    in.Short(hint.required_tool);
    in.Short(hint.required_lens);
    hint.showFlash = in.Bool();
    hint.showTool = in.Bool();
    hint.showLens = in.Bool();
    hint.matched = in.Bool();
}

void GetLocation(TLevelByteReader& in, TLevelLocation& loc) {
    in.Record(LOCATION_HEAD_FILE_SIZE, [&loc](TRecord& r) {
        Get(r, loc.key);
        Get(r, loc.mainLayer);
        Get(r, loc.frontLayer);
        loc.BgX = r.I32();
        loc.BgY = r.I32();
        loc.nbAdjacentLevel = r.I32();
        // The whole array is read, which matches PutLocation.
        for (int32_t& id : loc.adjacentLevelId) id = r.I32();
    });
    // This count sits inside the record, so it can only be checked once the record has been read.
    CheckCount("adjacent location", loc.nbAdjacentLevel, LEVEL_MAX_ADJACENT_LEVELS);
    loc.nbHints = in.Count("hint", LEVEL_MAX_HINTS_PER_LOCATION, HINT_FILE_SIZE);
    // The record's size follows the hint count just checked, so a bad count throws before any hint
    // is written.
    in.Record(static_cast<std::size_t>(loc.nbHints) * HINT_FILE_SIZE, [&loc](TRecord& r) {
        for (int h = 0; h < loc.nbHints; ++h) GetHint(r, loc.hints[h]);
    });
}

void GetAnimation(TRecord& in, TItemAnimation& a) {
    Get(in, a.key);
    Get(in, a.FrameVisual);
    a.FrameStart = in.I32();
    a.FrameEnd = in.I32();
    a.FrameDuration = in.I32();
    a.FrameLoop = in.Bool();
    a.FrameSwapX = in.Bool();
    a.FrameSwapY = in.Bool();
    a.CellWidth = in.I32();
    a.CellHeight = in.I32();
    a.m_CenterX = in.F32();
    a.m_CenterY = in.F32();
    a.m_HintOffsetX = in.F32();
    a.m_HintOffsetY = in.F32();
    in.Short(a.m_BoundingHierarchyName);
}

void GetStep(TRecord& in, TMoveStep& s) {
    s.x = in.F32();
    s.y = in.F32();
    s.angle = in.F32();
    s.zoomx = in.F32();
    s.zoomy = in.F32();
    s.alpha = in.F32();
    s.dt = in.I32();
    s.darkness = in.U8();
    Get(in, s.animation);
    s.isAbsolute = in.Bool();
}

void GetMove(TLevelByteReader& in, TItemMove& m) {
    in.Record(MOVE_HEAD_FILE_SIZE, [&m](TRecord& r) {
        Get(r, m.key);
        m.MoveLoop = r.Bool();
        m.doBezier = r.Bool();
    });
    // The count is stored in nbSteps and also sizes the vector, so the two agree after reading.
    m.nbSteps = in.Count("move step", UNBOUNDED, STEP_FILE_SIZE);
    ResizeForFile(m.step, m.nbSteps);
    in.Record(m.step.size() * STEP_FILE_SIZE, [&m](TRecord& r) {
        for (TMoveStep& s : m.step) GetStep(r, s);
    });
}

// From the file name to the slow-motion factor: every byte of the script buffer and of both
// variable tables is read here, which is what lets the item skip zeroing them.
void GetItemHead(TRecord& in, TItemCoreStuff& it) {
    in.Short(it.filename);
    Get(in, it.key);
    Get(in, it.location);
    Get(in, it.icon);
    Get(in, it.glowImage);
    it.specificRole = in.U8();
    it.specificCursor = in.U8();
    it.source.size = in.I32();
    in.Bytes(it.source.script);
    for (bool& b : it.handleEvent) b = in.Bool();
    Get(in, it.defaultMove);
    it.XStart = in.F32();
    it.YStart = in.F32();
    it.ANStart = in.F32();
    it.ZoomStartX = in.F32();
    it.ZoomStartY = in.F32();
    it.layer = in.U8();
    it.displayMask = in.I32();
    it.zOrder = in.I32();
    it.visible = in.Bool();
    it.active = in.Bool();
    it.showHint = in.Bool();
    // The writer always stores 0 here.
    it.glowFactor = in.I32();
    it.glowCenterX = in.F32();
    it.glowCenterY = in.F32();
    it.glowZOrder = in.I32();
    in.Short(it.hintName);
    for (itemVar& v : it.variable) Get(in, v);
    it.nbFriendlyVariables = in.I32();
    for (itemFriendlyVar& v : it.friendlyVariable) {
        in.Short(v.key);
        v.floatValue = in.F32();
        in.Short(v.stringValue);
    }
    it.slowMotionFactor = in.U8();
}

// From the position to the clipping rectangle: the item's runtime state as saved.
void GetItemState(TRecord& in, TItemCoreStuff& it) {
    it.X = in.F32();
    it.Y = in.F32();
    it.Angle = in.F32();
    it.SizeX = in.F32();
    it.SizeY = in.F32();
    it.Alpha = in.F32();
    it.Darkness = in.U8();
    it.DisableCoef = in.I32();
    it.IdleCoef = in.I32();
    in.Short(it.currentPopupID);
    it.currentPopupState = in.U8();
    it.currentPopupCoef = in.F32();
    it.currentPopupDX = in.I32();
    it.currentPopupDY = in.I32();
    it.currentAnimation = in.I32();
    it.currentFrameChrono = in.F32();
    it.currentFrame = in.I32();
    it.currentMove = in.I32();
    it.isMouseOver = in.Bool();
    it.currentStep = in.I32();
    it.StepChrono = in.F32();
    it.MoveFinished = in.Bool();
    it.MustPlayStartPathEvent = in.Bool();
    it.MustApplyClipping = in.Bool();
    it.ClipX = in.F32();
    it.ClipY = in.F32();
    it.ClipWidth = in.F32();
    it.ClipHeight = in.F32();
}

// Slots past the count keep the empty names the item was made with.
void GetEmitters(TLevelByteReader& in, TItemCoreStuff& it) {
    // The cap keeps the index below the size of the fixed emitter arrays.
    it.m_NumEmitters = in.Count("emitter", ITEM_MAX_NUM_PARTICLE_EMITTERS, EMITTER_FILE_SIZE);
    in.Record(static_cast<std::size_t>(it.m_NumEmitters) * EMITTER_FILE_SIZE, [&it](TRecord& r) {
        for (int e = 0; e < it.m_NumEmitters; ++e) {
            r.Short(it.m_Emitters[e]);
            it.m_RenderEmitterAboveItem[e] = r.Bool();
            it.m_EmitterInheritItemRotation[e] = r.Bool();
        }
    });
}

// The rest of an item, after its head.
void GetItemBody(TLevelByteReader& in, TItemCoreStuff& it) {
    // Only the first nbAnimations slots of the fixed animation array are filled.
    it.nbAnimations = in.Count("animation", ITEM_MAX_ANIMATIONS, ANIMATION_FILE_SIZE);
    in.Record(static_cast<std::size_t>(it.nbAnimations) * ANIMATION_FILE_SIZE, [&it](TRecord& r) {
        for (int a = 0; a < it.nbAnimations; ++a) GetAnimation(r, it.animation[a]);
    });
    // Each move is at least MOVE_FILE_SIZE bytes, which is its head and its step count.
    it.nbMoves = in.Count("move", UNBOUNDED, MOVE_FILE_SIZE);
    ResizeForFile(it.move, it.nbMoves);
    for (TItemMove& m : it.move) GetMove(in, m);
    // The state record comes after the moves and before the emitters, in the same order PutItem
    // writes them.
    in.Record(ITEM_STATE_FILE_SIZE, [&it](TRecord& r) { GetItemState(r, it); });
    GetEmitters(in, it);
    const int32_t hierarchies =
        in.Count("collision hierarchy", UNBOUNDED, 256 + HIERARCHY_MIN_SIZE);
    ResizeForFile(it.m_BoundingHierarchy, hierarchies);
    for (TItemHierarchy& h : it.m_BoundingHierarchy) {
        // The key is read as a record of its own because DecodeHierarchy then reads from the
        // stream, not from a record.
        in.Record(TMaxString::BYTES, [&h](TRecord& r) { r.Short(h.key); });
        DecodeHierarchy(in, h.hierarchy);
    }
}

// Appends the next item of the file to `items` (which has room reserved for it). The item is
// made only once its head's bytes are known to be there, so it never holds an unread buffer.
void GetItem(TLevelByteReader& in, std::vector<TItemCoreStuff>& items) {
    // This pointer stays valid only because the caller reserved room, so emplace_back cannot move
    // the vector.
    TItemCoreStuff* it = nullptr;
    in.Record(ITEM_HEAD_FILE_SIZE, [&items, &it](TRecord& r) {
        it = &items.emplace_back(TFilledByReader{});
        GetItemHead(r, *it);
    });
    // source.size is read from the file unchecked. It is checked here, against the buffer's size,
    // before it is trusted.
    if (it->source.size < 0 || it->source.size > ITEM_MAX_SCRIPT_SIZE) {
        throw TFileFormatError("bad script size " + std::to_string(it->source.size));
    }
    CheckCount("named variable", it->nbFriendlyVariables, ITEM_MAX_PARAMS);
    GetItemBody(in, *it);
}

}  // namespace

void EncodeHierarchy(const TStoredHierarchy& hierarchy, TLevelByteWriter& out) {
    // Both counts are written before any volume, because DecodeHierarchy checks them against the
    // bytes left before it reads anything.
    out.Short(hierarchy.name);
    out.I32(static_cast<int32_t>(hierarchy.volumes.size()));
    out.I32(static_cast<int32_t>(hierarchy.children.size()));
    for (const TStoredVolume& v : hierarchy.volumes) PutVolume(out, v);
    // Children are written depth-first, each complete before the next, which is the order
    // DecodeHierarchy recurses in.
    for (const TStoredHierarchy& child : hierarchy.children) EncodeHierarchy(child, out);
}

void DecodeHierarchy(TLevelByteReader& in, TStoredHierarchy& hierarchy, int depth) {
    // The depth cap bounds the recursion that a file nesting hierarchies can cause.
    if (depth > MAX_HIERARCHY_DEPTH) throw TFileFormatError("collision hierarchy nested too deep");
    int32_t volumes = 0;
    int32_t children = 0;
    in.Record(HIERARCHY_HEAD_FILE_SIZE, [&](TRecord& r) {
        r.Short(hierarchy.name);
        volumes = r.I32();
        children = r.I32();
    });
    // The comparison divides the bytes left instead of multiplying the count, so a huge count
    // cannot overflow. For example, with 1000 bytes left, 300 volumes fails because 1000 / 4 =
    // 250. Each list is bounded on its own.
    const auto fits = [&in](int32_t count, std::size_t size) {
        return count >= 0 && static_cast<std::size_t>(count) <= in.Remaining() / size;
    };
    if (!fits(volumes, VOLUME_MIN_SIZE) || !fits(children, HIERARCHY_MIN_SIZE)) {
        throw TFileFormatError("bad collision hierarchy counts " + std::to_string(volumes) + ", " +
                               std::to_string(children));
    }
    hierarchy.volumes.clear();
    hierarchy.volumes.reserve(static_cast<std::size_t>(volumes));
    for (int32_t v = 0; v < volumes; ++v) {
        // Room is reserved for the full count, so dropping unknown volumes only leaves capacity
        // unused.
        TStoredVolume& volume = hierarchy.volumes.emplace_back();
        // An unknown type byte is skipped, as the game's reader does; it has no record.
        if (!GetVolume(in, volume)) hierarchy.volumes.pop_back();
    }
    ResizeForFile(hierarchy.children, children);
    for (TStoredHierarchy& child : hierarchy.children) DecodeHierarchy(in, child, depth + 1);
}

std::vector<uint8_t> EncodeLevel(const TLevelCoreStuff& level, TLevelFileFormat format) {
    TLevelByteWriter out;
    // This reservation is only a capacity estimate. The buffer still grows if the level is larger.
    out.Reserve(1024 + static_cast<std::size_t>(level.nbVisuals) * VISUAL_FILE_SIZE +
                level.item.size() * (EMPTY_ITEM_FILE_SIZE + 4096));
    // For example, a 40000-byte file gets 40000 patched into these first four bytes, and
    // LooksLikeCurrentFormat checks that value against the file's size.
    if (format == TLevelFileFormat::Current) out.I32(0);  // total length, patched below
    out.U16(level.format);
    out.Short(level.labelsFile);
    out.I32(level.nbVisuals);
    for (int v = 0; v < level.nbVisuals; ++v) {
        const TLevelVisual& visual = level.visual[v];
        Put(out, visual.key);
        out.Short(visual.filename);
        out.Bool(visual.isMainLayerVisualToLoadOnDemand);
    }
    // The item count is taken from the vector, not from nbItems.
    out.I32(static_cast<int32_t>(level.item.size()));
    // The grid is written column by column, which is the order DecodeLevel's loops over
    // backgroundLayer read it back.
    for (int c = 0; c < LEVEL_BG_MAX_X; ++c) {
        for (int r = 0; r < LEVEL_BG_MAX_Y; ++r) Put(out, level.backgroundLayer[c][r]);
    }
    Put(out, level.defaultLocation);
    out.I32(level.nbLocations);
    for (int l = 0; l < level.nbLocations; ++l) PutLocation(out, level.location[l]);
    out.I32(level.currentLocation);
    out.Short(level.lastGameMusicPlayed);
    out.I32(level.HintItem);
    out.F32(level.HintItemCoef);
    for (const TItemCoreStuff& it : level.item) PutItem(out, it);
    if (format == TLevelFileFormat::Current) {
        out.PatchI32(0, static_cast<int32_t>(out.Position()));
    }
    // The buffer is moved out of the writer instead of being copied.
    return std::move(out.Buffer());
}

void DecodeLevel(std::span<const uint8_t> file, TLevelFileFormat format, TLevelCoreStuff& level) {
    TLevelByteReader in(file);
    DecodeLevel(in, format, level);
}

namespace {

int32_t DecodeVisualPool(TLevelByteReader& in,
                         std::array<TLevelVisual, LEVEL_MAX_VISUALS>& visuals) {
    // The cap of LEVEL_MAX_VISUALS keeps every index inside the array.
    const int32_t count = in.Count("visual", LEVEL_MAX_VISUALS, VISUAL_FILE_SIZE);
    in.Record(static_cast<std::size_t>(count) * VISUAL_FILE_SIZE, [&visuals, count](TRecord& r) {
        for (int v = 0; v < count; ++v) {
            TLevelVisual& visual = visuals[v];
            Get(r, visual.key);
            r.Short(visual.filename);
            visual.isMainLayerVisualToLoadOnDemand = r.Bool();
        }
    });
    return count;
}

}  // namespace

void DecodeLevelVisuals(std::span<const uint8_t> fileStart, std::vector<TLevelVisual>& visuals) {
    TLevelByteReader in(fileStart);
    // The length prefix is skipped unconditionally, so this reader expects the Current layout.
    // Only the bytes up to the end of the visual list are needed.
    in.Skip(4);
    in.Skip(LEVEL_HEAD_FILE_SIZE);
    // The array is kept on the heap, and only its first count entries are copied out.
    auto pool = std::make_unique<std::array<TLevelVisual, LEVEL_MAX_VISUALS>>();
    const int32_t count = DecodeVisualPool(in, *pool);
    visuals.assign(pool->begin(), pool->begin() + count);
}

void DecodeLevel(TLevelByteReader& in, TLevelFileFormat format, TLevelCoreStuff& level) {
    // The length prefix is not checked here. LooksLikeCurrentFormat compares it with the file's
    // size.
    if (format == TLevelFileFormat::Current) in.Skip(4);
    in.Record(LEVEL_HEAD_FILE_SIZE, [&level](TRecord& r) {
        level.format = r.U16();
        r.Short(level.labelsFile);
    });
    level.nbVisuals = DecodeVisualPool(in, level.visual);
    // This first check runs while the background, the locations and the tail are still unread. The
    // check after the tail bounds the count more tightly.
    level.nbItems = in.Count("item", UNBOUNDED, EMPTY_ITEM_FILE_SIZE);
    in.Record(BACKGROUND_FILE_SIZE, [&level](TRecord& r) {
        for (auto& column : level.backgroundLayer) {
            for (TKeyWord& cell : column) Get(r, cell);
        }
        Get(r, level.defaultLocation);
    });
    level.nbLocations = in.Count("location", LEVEL_MAX_LOCATIONS, LOCATION_FILE_SIZE);
    // The location count is capped by LEVEL_MAX_LOCATIONS, so the index stays inside the fixed
    // location array.
    for (int l = 0; l < level.nbLocations; ++l) GetLocation(in, level.location[l]);
    in.Record(LEVEL_TAIL_FILE_SIZE, [&level](TRecord& r) {
        level.currentLocation = r.I32();
        r.Short(level.lastGameMusicPlayed);
        level.HintItem = r.I32();
        level.HintItemCoef = r.F32();
    });
    // Items are 30 KB or more each: check the count against what is really left now.
    if (static_cast<std::size_t>(level.nbItems) > in.Remaining() / EMPTY_ITEM_FILE_SIZE) {
        throw TFileFormatError("item count " + std::to_string(level.nbItems) +
                               " does not fit in the file");
    }
    level.item.clear();
    // The reservation is what keeps GetItem's pointer to the newly added item valid.
    level.item.reserve(static_cast<std::size_t>(level.nbItems));
    for (int32_t i = 0; i < level.nbItems; ++i) GetItem(in, level.item);
}

bool LooksLikeCurrentFormat(std::span<const uint8_t> file) {
    // Six bytes are needed: the 4-byte length and then the 2-byte format, both read in the
    // machine's byte order.
    if (file.size() < 6) return false;
    int32_t length;
    uint16_t format;
    std::memcpy(&length, file.data(), 4);
    std::memcpy(&format, file.data() + 4, 2);
    // The file matches only when the format number is LEVEL_FORMAT and the stored length equals
    // the file's size exactly. A file without the length prefix puts other bytes at these
    // positions, so it fails the test.
    return format == LEVEL_FORMAT && length >= 0 && static_cast<std::size_t>(length) == file.size();
}
