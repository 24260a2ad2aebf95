/*
 * Converts a screen set to JSON and back with nlohmann's ordered_json, so members appear in the
 * order they are written. TLevelWriter walks the level; a keyword whose id matches what its name
 * resolves to is written as a bare string, and any other keyword as {key, id}. TLevelReader walks
 * the JSON through TObject, which records every member it asks for, checks counts before filling
 * fixed arrays, and throws TLevelJsonError with a dotted path. LevelFromJson then gives each
 * keyword read without an explicit id the id its name resolves to, using the thread-local
 * explicitIds set filled during reading.
 */
#include "world/level_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "world/keywords.h"
#include "world/text_1252.h"

using Json = nlohmann::ordered_json;

namespace {

// Keywords whose id the JSON gave explicitly; every other id comes from name resolution.
thread_local std::set<const TKeyWord*>* explicitIds = nullptr;

// ---------------------------------------------------------------------------------------------
// Writing

Json FloatJson(float value) {
    // JSON has no number form for NaN or infinities, so they are written as the strings that
    // FloatOf accepts back.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest text that reads back as this float, so that 0.3f prints as 0.3.
    char text[32];
    // to_chars on a float gives the shortest text that reads back as that float, e.g. "0.3" for
    // 0.3f. Parsing that as a double gives 0.3, which prints as 0.3, whereas widening 0.3f
    // directly would print 0.30000001192092896.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double shortest = 0;
    std::from_chars(text, end, shortest);
    return shortest;
}

// Always three elements, the form PointOf requires when reading.
Json PointJson(const TStoredPoint& p) {
    return Json::array({FloatJson(p.x), FloatJson(p.y), FloatJson(p.z)});
}

template <std::size_t N>
Json TextJson(const TShortString<N>& s) {
    // Stored text is Windows-1252; JSON carries UTF-8, and reading converts back and refuses
    // characters that 1252 cannot hold.
    return lumora::text::Utf8From1252(s.View());
}

// Holds references to the level and the sink, so both must outlive it; LevelToJson uses it only as
// a temporary.
class TLevelWriter {
  public:
    // Resolves names on a copy, collects the copy's ids in visit order, then visits the original
    // in the same order to pair each keyword's address with its expected id. This relies on the
    // copy having the same shape as the original, so both visits meet the same keywords in the
    // same order.
    TLevelWriter(const TLevelCoreStuff& lvl, const TScriptSink& sink) : m_Level(lvl), m_Sink(sink) {
        // The id each keyword would get from its name; ids that differ are written out.
        auto resolved = std::make_unique<TLevelCoreStuff>(lvl);
        ResolveLevelNames(*resolved);
        std::vector<int32_t> ids;
        VisitKeywords(*resolved, [&ids](TKeyWord& k) { ids.push_back(k.id); });
        std::size_t index = 0;
        // The const_cast only satisfies VisitKeywords' callback type; the lambda takes each
        // keyword's address and writes nothing.
        VisitKeywords(const_cast<TLevelCoreStuff&>(lvl),
                      [&](TKeyWord& k) { m_Expected[&k] = ids[index++]; });
    }

    // Field order here fixes the member order of the output. Only the first nbVisuals visuals and
    // nbLocations locations are written, but every element of the item vector is.
    Json Level() {
        Json j;
        j["format"] = m_Level.format;
        j["labelsFile"] = TextJson(m_Level.labelsFile);
        Json visuals = Json::array();
        for (int v = 0; v < m_Level.nbVisuals; ++v) {
            const TLevelVisual& visual = m_Level.visual[v];
            visuals.push_back(
                {{"key", Key(visual.key)},
                 {"filename", TextJson(visual.filename)},
                 {"isMainLayerVisualToLoadOnDemand", visual.isMainLayerVisualToLoadOnDemand}});
        }
        j["visual"] = visuals;
        Json background = Json::array();
        // Every cell of the fixed grid is written, nested as [column][row], which is the nesting
        // Background reads.
        for (const auto& column : m_Level.backgroundLayer) {
            Json rows = Json::array();
            for (const TKeyWord& tile : column) rows.push_back(Key(tile));
            background.push_back(rows);
        }
        j["backgroundLayer"] = background;
        j["defaultLocation"] = Key(m_Level.defaultLocation);
        Json locations = Json::array();
        for (int l = 0; l < m_Level.nbLocations; ++l)
            locations.push_back(Location(m_Level.location[l]));
        j["location"] = locations;
        j["currentLocation"] = m_Level.currentLocation;
        j["lastGameMusicPlayed"] = TextJson(m_Level.lastGameMusicPlayed);
        j["HintItem"] = m_Level.HintItem;
        j["HintItemCoef"] = FloatJson(m_Level.HintItemCoef);
        Json items = Json::array();
        // The item's position is passed on so that the script sink can tell items apart.
        for (std::size_t i = 0; i < m_Level.item.size(); ++i) {
            items.push_back(Item(static_cast<int>(i), m_Level.item[i]));
        }
        j["item"] = items;
        return j;
    }

  private:
    // If DOOR resolves to id 5 and stores 5, the output is just "DOOR"; if it stores 7, the output
    // is {"key": "DOOR", "id": 7}, which keeps the 7 on reading. A keyword missing from m_Expected
    // always takes the object form.
    Json Key(const TKeyWord& k) const {
        const auto found = m_Expected.find(&k);
        if (found != m_Expected.end() && found->second == k.id) return TextJson(k.key);
        return {{"key", TextJson(k.key)}, {"id", k.id}};
    }

    // Writes every hint field; hints hold no keywords, so no id handling is needed.
    static Json Hint(const TLocationHint& h) {
        return {{"order_id", h.order_id},
                {"item_id", h.item_id},
                {"item_path_id", h.item_path_id},
                {"item_to_highlight_id", h.item_to_highlight_id},
                {"count", h.count},
                {"valueID", h.valueID},
                {"valueQuant",
                 {{"floatValue", FloatJson(h.valueQuant.floatValue)},
                  {"stringValue", TextJson(h.valueQuant.stringValue)}}},
                {"valueUseString", h.valueUseString},
                {"valueUseFloat", h.valueUseFloat},
                {"itemOnScreen", h.itemOnScreen},
                {"path", h.path},
                {"value", h.value},
                {"required_tool", TextJson(h.required_tool)},
                {"required_lens", TextJson(h.required_lens)},
                {"showFlash", h.showFlash},
                {"showTool", h.showTool},
                {"showLens", h.showLens},
                {"matched", h.matched}};
    }

    Json Location(const TLevelLocation& loc) const {
        Json j;
        j["key"] = Key(loc.key);
        j["mainLayer"] = Key(loc.mainLayer);
        j["frontLayer"] = Key(loc.frontLayer);
        j["BgX"] = loc.BgX;
        j["BgY"] = loc.BgY;
        j["nbAdjacentLevel"] = loc.nbAdjacentLevel;
        // All 100 entries are stored; trailing zeros beyond the count are left out (screen set
        // 0 is a neighbour like any other, so the counted entries always show).
        std::size_t used = loc.adjacentLevelId.size();
        while (used > 0 && loc.adjacentLevelId[used - 1] == 0) --used;
        // Keeps at least the counted entries, even when they end in zeros. A count of 1 with
        // stored [0, 9, 0, …] trims to 2 entries and writes [0, 9]; a count of 3 with [7, 0, 0, …]
        // trims to 1 but writes [7, 0, 0]. A negative count clamps to 0.
        used = std::max(used, static_cast<std::size_t>(std::clamp<int32_t>(
                                  loc.nbAdjacentLevel, 0, LEVEL_MAX_ADJACENT_LEVELS)));
        j["adjacentLevelId"] =
            std::vector<int32_t>(loc.adjacentLevelId.begin(), loc.adjacentLevelId.begin() + used);
        Json hints = Json::array();
        // Only the counted hints are written; the reader refuses more than the per-location limit.
        for (int h = 0; h < loc.nbHints; ++h) hints.push_back(Hint(loc.hints[h]));
        j["hints"] = hints;
        return j;
    }

    Json Animation(const TItemAnimation& a) const {
        return {{"key", Key(a.key)},
                {"FrameVisual", Key(a.FrameVisual)},
                {"FrameStart", a.FrameStart},
                {"FrameEnd", a.FrameEnd},
                {"FrameDuration", a.FrameDuration},
                {"FrameLoop", a.FrameLoop},
                {"FrameSwapX", a.FrameSwapX},
                {"FrameSwapY", a.FrameSwapY},
                {"CellWidth", a.CellWidth},
                {"CellHeight", a.CellHeight},
                {"m_CenterX", FloatJson(a.m_CenterX)},
                {"m_CenterY", FloatJson(a.m_CenterY)},
                {"m_HintOffsetX", FloatJson(a.m_HintOffsetX)},
                {"m_HintOffsetY", FloatJson(a.m_HintOffsetY)},
                {"m_BoundingHierarchyName", TextJson(a.m_BoundingHierarchyName)}};
    }

    // Every element of the step vector is written, whatever nbSteps holds; the reader sets nbSteps
    // from the array length.
    Json Move(const TItemMove& m) const {
        Json steps = Json::array();
        for (const TMoveStep& s : m.step) {
            steps.push_back({{"x", FloatJson(s.x)},
                             {"y", FloatJson(s.y)},
                             {"angle", FloatJson(s.angle)},
                             {"zoomx", FloatJson(s.zoomx)},
                             {"zoomy", FloatJson(s.zoomy)},
                             {"alpha", FloatJson(s.alpha)},
                             {"dt", s.dt},
                             {"darkness", s.darkness},
                             {"animation", Key(s.animation)},
                             {"isAbsolute", s.isAbsolute}});
        }
        return {{"key", Key(m.key)},
                {"MoveLoop", m.MoveLoop},
                {"doBezier", m.doBezier},
                {"step", steps}};
    }

    // The type string selects which members follow; pixel volumes carry no name or shape, and the
    // reader refuses a name on them.
    static Json Volume(const TStoredVolume& v) {
        Json j;
        const Json tint = Json::array({v.tint[0], v.tint[1], v.tint[2]});
        switch (v.type) {
            case TStoredVolumeType::Circle:
                j = {{"type", "circle"},
                     {"name", TextJson(v.name)},
                     {"radius", FloatJson(v.radius)},
                     {"center", PointJson(v.center)}};
                break;
            case TStoredVolumeType::Box:
                j = {{"type", "box"},
                     {"name", TextJson(v.name)},
                     {"min", PointJson(v.min)},
                     {"max", PointJson(v.max)}};
                break;
            case TStoredVolumeType::Polygon: {
                Json vertices = Json::array();
                for (const auto& p : v.vertex) vertices.push_back(PointJson(p));
                j = {{"type", "polygon"}, {"name", TextJson(v.name)}, {"vertices", vertices}};
                break;
            }
            case TStoredVolumeType::PixelPerfect:
                j = {{"type", "pixel"}};
                break;
        }
        // Added after the switch, so every type carries a tint; the reader accepts it only as
        // three integers from 0 to 255.
        j["tint"] = tint;
        return j;
    }

    // Recurses once per nesting level; the reader refuses children nested more than 32 levels
    // below the top.
    static Json Hierarchy(const TStoredHierarchy& h) {
        Json volumes = Json::array();
        for (const auto& v : h.volumes) volumes.push_back(Volume(v));
        Json children = Json::array();
        for (const auto& c : h.children) children.push_back(Hierarchy(c));
        return {{"name", TextJson(h.name)}, {"volumes", volumes}, {"children", children}};
    }

    Json Item(int index, const TItemCoreStuff& it) const {
        Json j;
        j["filename"] = TextJson(it.filename);
        j["key"] = Key(it.key);
        j["location"] = Key(it.location);
        j["icon"] = Key(it.icon);
        j["glowImage"] = Key(it.glowImage);
        j["specificRole"] = it.specificRole;
        j["specificCursor"] = it.specificCursor;
        // With a sink and a non-empty script, the sink's return value is written under "script"
        // and is handed to the script source when reading. Otherwise the text goes inline as UTF-8
        // "sourceText", so an empty script is written as "".
        const std::string source = CodeToString(it.source);
        if (m_Sink && !source.empty()) {
            j["script"] = m_Sink(index, it.key.key.Str(), source);
        } else {
            j["sourceText"] = lumora::text::Utf8From1252(source);
        }
        Json events = Json::array();
        // A set flag is written by name where EVENT_NAMES has one and by slot number otherwise;
        // Events accepts both forms.
        for (int e = 0; e < EVENTS_MAX_TYPES; ++e) {
            if (!it.handleEvent[e]) continue;
            if (EVENT_NAMES[e].empty()) {
                events.push_back(e);
            } else {
                events.push_back(EVENT_NAMES[e]);
            }
        }
        j["handleEvent"] = events;
        j["defaultMove"] = Key(it.defaultMove);
        j["XStart"] = FloatJson(it.XStart);
        j["YStart"] = FloatJson(it.YStart);
        j["ANStart"] = FloatJson(it.ANStart);
        j["ZoomStartX"] = FloatJson(it.ZoomStartX);
        j["ZoomStartY"] = FloatJson(it.ZoomStartY);
        j["layer"] = it.layer;
        j["slowMotionFactor"] = it.slowMotionFactor;
        j["displayMask"] = it.displayMask;
        j["zOrder"] = it.zOrder;
        j["visible"] = it.visible;
        j["active"] = it.active;
        j["showHint"] = it.showHint;
        j["glowCenterX"] = FloatJson(it.glowCenterX);
        j["glowCenterY"] = FloatJson(it.glowCenterY);
        j["glowZOrder"] = it.glowZOrder;
        j["hintName"] = TextJson(it.hintName);
        Json variables = Json::array();
        for (int v = 0; v < ITEM_MAX_PARAMS; ++v) {
            const itemVar& var = it.variable[v];
            // Only slots holding +0 and an empty string are left out. -0.0 is written because
            // signbit tells it apart, so its sign survives a round trip. The index member lets
            // sparse entries land in their own slots.
            if (var.floatValue == 0 && !std::signbit(var.floatValue) && var.stringValue.Empty())
                continue;
            variables.push_back({{"index", v},
                                 {"floatValue", FloatJson(var.floatValue)},
                                 {"stringValue", TextJson(var.stringValue)}});
        }
        j["variable"] = variables;
        Json friendly = Json::array();
        // Only the counted friendly variables are written; the reader takes the count from the
        // array length.
        for (int v = 0; v < it.nbFriendlyVariables; ++v) {
            const itemFriendlyVar& var = it.friendlyVariable[v];
            friendly.push_back({{"key", TextJson(var.key)},
                                {"floatValue", FloatJson(var.floatValue)},
                                {"stringValue", TextJson(var.stringValue)}});
        }
        j["friendlyVariable"] = friendly;
        Json animations = Json::array();
        for (int a = 0; a < it.nbAnimations; ++a) animations.push_back(Animation(it.animation[a]));
        j["animation"] = animations;
        Json moves = Json::array();
        for (const TItemMove& m : it.move) moves.push_back(Move(m));
        j["move"] = moves;
        // Runtime state is written as well, so a round trip through JSON keeps the item's current
        // position, animation, move and popup.
        j["X"] = FloatJson(it.X);
        j["Y"] = FloatJson(it.Y);
        j["Angle"] = FloatJson(it.Angle);
        j["SizeX"] = FloatJson(it.SizeX);
        j["SizeY"] = FloatJson(it.SizeY);
        j["Alpha"] = FloatJson(it.Alpha);
        j["Darkness"] = it.Darkness;
        j["DisableCoef"] = it.DisableCoef;
        j["IdleCoef"] = it.IdleCoef;
        j["currentPopupID"] = TextJson(it.currentPopupID);
        j["currentPopupState"] = it.currentPopupState;
        j["currentPopupCoef"] = FloatJson(it.currentPopupCoef);
        j["currentPopupDX"] = it.currentPopupDX;
        j["currentPopupDY"] = it.currentPopupDY;
        j["currentAnimation"] = it.currentAnimation;
        j["currentFrameChrono"] = FloatJson(it.currentFrameChrono);
        j["currentFrame"] = it.currentFrame;
        j["currentMove"] = it.currentMove;
        j["isMouseOver"] = it.isMouseOver;
        j["currentStep"] = it.currentStep;
        j["StepChrono"] = FloatJson(it.StepChrono);
        j["MoveFinished"] = it.MoveFinished;
        j["MustPlayStartPathEvent"] = it.MustPlayStartPathEvent;
        j["MustApplyClipping"] = it.MustApplyClipping;
        j["ClipX"] = FloatJson(it.ClipX);
        j["ClipY"] = FloatJson(it.ClipY);
        j["ClipWidth"] = FloatJson(it.ClipWidth);
        j["ClipHeight"] = FloatJson(it.ClipHeight);
        Json emitters = Json::array();
        // One entry per counted emitter, each holding the name and two of its flags.
        for (int e = 0; e < it.m_NumEmitters; ++e) {
            emitters.push_back({{"name", TextJson(it.m_Emitters[e])},
                                {"renderAboveItem", it.m_RenderEmitterAboveItem[e]},
                                {"inheritItemRotation", it.m_EmitterInheritItemRotation[e]}});
        }
        j["emitters"] = emitters;
        Json hierarchies = Json::array();
        for (const TItemHierarchy& h : it.m_BoundingHierarchy) {
            // The key goes in first and update appends name, volumes and children after it; the
            // reader reads all four from the same object.
            Json entry = {{"key", TextJson(h.key)}};
            entry.update(Hierarchy(h.hierarchy));
            hierarchies.push_back(entry);
        }
        j["boundingHierarchies"] = hierarchies;
        return j;
    }

    // Held by reference, as are the sink and the level.
    const TLevelCoreStuff& m_Level;
    const TScriptSink& m_Sink;
    // Maps the address of each keyword in m_Level to the id its name resolves to; Key compares
    // against it.
    std::unordered_map<const TKeyWord*, int32_t> m_Expected;
};

// ---------------------------------------------------------------------------------------------
// Reading

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    // Messages start with the JSON path, e.g. "level.item[3].key: expected a string", built by At
    // and Indexed from "level".
    throw TLevelJsonError(path + ": " + what);
}

// Reads the members of one JSON object by name and refuses members it was never asked for,
// so that a misspelt field is an error rather than a silent default.
class TObject {
  public:
    // Keeps a reference to the JSON, so the value must outlive the object; anything that is not a
    // JSON object is refused at once.
    TObject(const Json& json, std::string path) : m_Json(json), m_Path(std::move(path)) {
        if (!m_Json.is_object()) Fail(m_Path, "expected an object");
    }

    const std::string& Path() const { return m_Path; }
    std::string At(const std::string& key) const { return m_Path + "." + key; }

    // Records the key as asked even when it is absent, so Finish will not flag it; the returned
    // pointer points into the JSON value.
    const Json* Find(const std::string& key) {
        m_Asked.insert(key);
        const auto found = m_Json.find(key);
        return found == m_Json.end() ? nullptr : &*found;
    }

    // Must be called after every read on the object. A member that no Find ever named fails, e.g.
    // "idd" in {"key": "A", "idd": 3} gives "…idd: unknown field".
    void Finish() const {
        for (const auto& [key, value] : m_Json.items()) {
            if (!m_Asked.contains(key)) Fail(At(key), "unknown field");
        }
    }

    template <typename Int>
    void Integer(const std::string& key, Int& out) {
        const Json* j = Find(key);
        if (!j) return;
        if (!j->is_number_integer()) Fail(At(key), "expected an integer");
        const int64_t value = j->get<int64_t>();
        if (j->is_number_unsigned() && j->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
            Fail(At(key), "integer out of range");
        }
        if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
            Fail(At(key), "integer out of range");
        }
        out = static_cast<Int>(value);
    }

    // An absent member leaves `out` unchanged; numbers are read as double and narrowed to float.
    void Real(const std::string& key, float& out) {
        if (const Json* j = Find(key)) out = FloatOf(*j, At(key));
    }

    // Only JSON true and false are accepted; 0 and 1 are refused.
    void Boolean(const std::string& key, bool& out) {
        const Json* j = Find(key);
        if (!j) return;
        if (!j->is_boolean()) Fail(At(key), "expected true or false");
        out = j->get<bool>();
    }

    template <std::size_t N>
    void Text(const std::string& key, TShortString<N>& out) {
        if (const Json* j = Find(key)) out = TextOf<N>(*j, At(key));
    }

    void Keyword(const std::string& key, TKeyWord& out) {
        if (const Json* j = Find(key)) KeywordOf(*j, At(key), out);
    }

    // Returns nullptr when the member is absent and fails when it is present but not an array, so
    // callers only need the null check.
    const Json* Array(const std::string& key) {
        const Json* j = Find(key);
        if (j && !j->is_array()) Fail(At(key), "expected an array");
        return j;
    }

    // Integers and reals are both accepted; a string is accepted only as "nan", "inf" or "-inf",
    // so "1.5" fails.
    static float FloatOf(const Json& j, const std::string& path) {
        if (j.is_number()) return static_cast<float>(j.get<double>());
        if (j.is_string()) {
            const std::string text = j.get<std::string>();
            if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
            if (text == "inf") return std::numeric_limits<float>::infinity();
            if (text == "-inf") return -std::numeric_limits<float>::infinity();
        }
        Fail(path, "expected a number");
    }

    // Fails on invalid UTF-8 or on characters that Windows-1252 cannot represent, and returns the
    // converted bytes.
    static std::string Text1252(const Json& j, const std::string& path) {
        if (!j.is_string()) Fail(path, "expected a string");
        auto converted = lumora::text::Utf8To1252(j.get<std::string>());
        if (!converted)
            Fail(path, "text is not valid UTF-8 or has characters outside Windows-1252");
        return *converted;
    }

    template <std::size_t N>
    static TShortString<N> TextOf(const Json& j, const std::string& path) {
        const std::string text = Text1252(j, path);
        if (text.size() > N) {
            Fail(path, "longer than " + std::to_string(N) + " characters");
        }
        return TShortString<N>(text);
    }

    // A bare string sets only the key, leaving the id to be filled from name resolution in
    // LevelFromJson. The object form records an explicit id before reading it; explicitIds is null
    // outside LevelFromJson, so nothing is recorded then. Keyword keys are limited to 32
    // characters.
    static void KeywordOf(const Json& j, const std::string& path, TKeyWord& k) {
        if (j.is_string()) {
            k.key = TextOf<32>(j, path);
            return;
        }
        TObject o(j, path);
        o.Text("key", k.key);
        if (o.Find("id") && explicitIds) explicitIds->insert(&k);
        o.Integer("id", k.id);
        o.Finish();
    }

  private:
    const Json& m_Json;
    std::string m_Path;
    // Names passed to Find, whether or not they were present; Finish checks the object's members
    // against it.
    std::set<std::string> m_Asked;
};

std::string Indexed(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Each coordinate goes through FloatOf, so "nan" and "inf" are allowed; any error is reported at
// the point's path rather than at one coordinate.
TStoredPoint PointOf(const Json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Fail(path, "expected [x, y, z]");
    return {TObject::FloatOf(j[0], path), TObject::FloatOf(j[1], path),
            TObject::FloatOf(j[2], path)};
}

// Holds a reference to the script source, which must outlive the reader.
class TLevelReader {
  public:
    TLevelReader(const TScriptSource& scripts) : m_Scripts(scripts) {}

    // Fills `lvl` in place: members missing from the JSON keep what `lvl` already held, so callers
    // pass a fresh level. Each array's length is checked against its fixed limit before anything
    // is written into it, and the counts are set from the lengths.
    void Level(const Json& json, TLevelCoreStuff& lvl) {
        TObject o(json, "level");
        o.Integer("format", lvl.format);
        o.Text("labelsFile", lvl.labelsFile);
        if (const Json* visuals = o.Array("visual")) {
            if (visuals->size() > LEVEL_MAX_VISUALS) Fail(o.At("visual"), "more than 400 visuals");
            lvl.nbVisuals = static_cast<int32_t>(visuals->size());
            for (std::size_t v = 0; v < visuals->size(); ++v) {
                TObject vo((*visuals)[v], Indexed(o.At("visual"), v));
                vo.Keyword("key", lvl.visual[v].key);
                vo.Text("filename", lvl.visual[v].filename);
                vo.Boolean("isMainLayerVisualToLoadOnDemand",
                           lvl.visual[v].isMainLayerVisualToLoadOnDemand);
                vo.Finish();
            }
        }
        if (const Json* background = o.Array("backgroundLayer"))
            Background(*background, o.At("backgroundLayer"), lvl);
        o.Keyword("defaultLocation", lvl.defaultLocation);
        if (const Json* locations = o.Array("location")) {
            if (locations->size() > LEVEL_MAX_LOCATIONS)
                Fail(o.At("location"), "more than 15 locations");
            lvl.nbLocations = static_cast<int32_t>(locations->size());
            for (std::size_t l = 0; l < locations->size(); ++l) {
                Location((*locations)[l], Indexed(o.At("location"), l), lvl.location[l]);
            }
        }
        o.Integer("currentLocation", lvl.currentLocation);
        o.Text("lastGameMusicPlayed", lvl.lastGameMusicPlayed);
        o.Integer("HintItem", lvl.HintItem);
        o.Real("HintItemCoef", lvl.HintItemCoef);
        if (const Json* items = o.Array("item")) {
            // The item vector takes the array length; each item is then read in place at its
            // index.
            lvl.item.resize(items->size());
            for (std::size_t i = 0; i < items->size(); ++i) {
                Item((*items)[i], Indexed(o.At("item"), i), lvl.item[i]);
            }
        }
        // Set after the "item" member has been handled, so the count matches the vector even when
        // that member is absent.
        lvl.nbItems = static_cast<int32_t>(lvl.item.size());
        // Called last, so every member has been asked for by now.
        o.Finish();
    }

  private:
    // At most LEVEL_BG_MAX_X columns, each with at most LEVEL_BG_MAX_Y rows; cells beyond a
    // shorter array keep their values.
    static void Background(const Json& j, const std::string& path, TLevelCoreStuff& lvl) {
        if (j.size() > LEVEL_BG_MAX_X) Fail(path, "expected at most 3 columns");
        for (std::size_t c = 0; c < j.size(); ++c) {
            const Json& column = j[c];
            const std::string at = Indexed(path, c);
            if (!column.is_array() || column.size() > LEVEL_BG_MAX_Y)
                Fail(at, "expected at most 3 rows");
            for (std::size_t r = 0; r < column.size(); ++r) {
                TObject::KeywordOf(column[r], Indexed(at, r), lvl.backgroundLayer[c][r]);
            }
        }
    }

    static void Hint(const Json& j, const std::string& path, TLocationHint& h) {
        TObject o(j, path);
        o.Integer("order_id", h.order_id);
        o.Integer("item_id", h.item_id);
        o.Integer("item_path_id", h.item_path_id);
        o.Integer("item_to_highlight_id", h.item_to_highlight_id);
        o.Integer("count", h.count);
        o.Integer("valueID", h.valueID);
        // Read through Find rather than a typed helper; the nested TObject refuses anything that
        // is not an object and any member other than the two it reads.
        if (const Json* quant = o.Find("valueQuant")) {
            TObject q(*quant, o.At("valueQuant"));
            q.Real("floatValue", h.valueQuant.floatValue);
            q.Text("stringValue", h.valueQuant.stringValue);
            q.Finish();
        }
        o.Boolean("valueUseString", h.valueUseString);
        o.Boolean("valueUseFloat", h.valueUseFloat);
        o.Boolean("itemOnScreen", h.itemOnScreen);
        o.Boolean("path", h.path);
        o.Boolean("value", h.value);
        o.Text("required_tool", h.required_tool);
        o.Text("required_lens", h.required_lens);
        o.Boolean("showFlash", h.showFlash);
        o.Boolean("showTool", h.showTool);
        o.Boolean("showLens", h.showLens);
        o.Boolean("matched", h.matched);
        o.Finish();
    }

    static void Location(const Json& j, const std::string& path, TLevelLocation& loc) {
        TObject o(j, path);
        o.Keyword("key", loc.key);
        o.Keyword("mainLayer", loc.mainLayer);
        o.Keyword("frontLayer", loc.frontLayer);
        o.Integer("BgX", loc.BgX);
        o.Integer("BgY", loc.BgY);
        // The array sets the entries and the count; entries beyond its length keep their values.
        if (const Json* adjacent = o.Array("adjacentLevelId")) {
            if (adjacent->size() > LEVEL_MAX_ADJACENT_LEVELS)
                Fail(o.At("adjacentLevelId"), "more than 100 entries");
            for (std::size_t a = 0; a < adjacent->size(); ++a) {
                const Json& id = (*adjacent)[a];
                if (!id.is_number_integer())
                    Fail(Indexed(o.At("adjacentLevelId"), a), "expected an integer");
                loc.adjacentLevelId[a] = id.get<int32_t>();
            }
            loc.nbAdjacentLevel = static_cast<int32_t>(adjacent->size());
        }
        // Read after the array so that an explicit count overrides the array length. A written
        // count of 1 with [0, 9] first gives 2 from the array, then 1 from this member.
        o.Integer("nbAdjacentLevel", loc.nbAdjacentLevel);
        // Checked after both reads, so the count from either source is always in range.
        if (loc.nbAdjacentLevel < 0 || loc.nbAdjacentLevel > LEVEL_MAX_ADJACENT_LEVELS) {
            Fail(o.At("nbAdjacentLevel"), "must be 0..100");
        }
        if (const Json* hints = o.Array("hints")) {
            if (hints->size() > LEVEL_MAX_HINTS_PER_LOCATION)
                Fail(o.At("hints"), "more than 64 hints");
            loc.nbHints = static_cast<int32_t>(hints->size());
            for (std::size_t h = 0; h < hints->size(); ++h)
                Hint((*hints)[h], Indexed(o.At("hints"), h), loc.hints[h]);
        }
        o.Finish();
    }

    static void Animation(const Json& j, const std::string& path, TItemAnimation& a) {
        TObject o(j, path);
        o.Keyword("key", a.key);
        o.Keyword("FrameVisual", a.FrameVisual);
        o.Integer("FrameStart", a.FrameStart);
        o.Integer("FrameEnd", a.FrameEnd);
        o.Integer("FrameDuration", a.FrameDuration);
        o.Boolean("FrameLoop", a.FrameLoop);
        o.Boolean("FrameSwapX", a.FrameSwapX);
        o.Boolean("FrameSwapY", a.FrameSwapY);
        o.Integer("CellWidth", a.CellWidth);
        o.Integer("CellHeight", a.CellHeight);
        o.Real("m_CenterX", a.m_CenterX);
        o.Real("m_CenterY", a.m_CenterY);
        o.Real("m_HintOffsetX", a.m_HintOffsetX);
        o.Real("m_HintOffsetY", a.m_HintOffsetY);
        o.Text("m_BoundingHierarchyName", a.m_BoundingHierarchyName);
        o.Finish();
    }

    // nbSteps follows the vector size, even when "step" is absent.
    static void Move(const Json& j, const std::string& path, TItemMove& m) {
        TObject o(j, path);
        o.Keyword("key", m.key);
        o.Boolean("MoveLoop", m.MoveLoop);
        o.Boolean("doBezier", m.doBezier);
        if (const Json* steps = o.Array("step")) {
            m.step.resize(steps->size());
            for (std::size_t s = 0; s < steps->size(); ++s) {
                TObject so((*steps)[s], Indexed(o.At("step"), s));
                TMoveStep& step = m.step[s];
                so.Real("x", step.x);
                so.Real("y", step.y);
                so.Real("angle", step.angle);
                so.Real("zoomx", step.zoomx);
                so.Real("zoomy", step.zoomy);
                so.Real("alpha", step.alpha);
                so.Integer("dt", step.dt);
                so.Integer("darkness", step.darkness);
                so.Keyword("animation", step.animation);
                so.Boolean("isAbsolute", step.isAbsolute);
                so.Finish();
            }
        }
        m.nbSteps = static_cast<int32_t>(m.step.size());
        o.Finish();
    }

    static TStoredVolume Volume(const Json& j, const std::string& path) {
        TObject o(j, path);
        TStoredVolume v;
        // A missing or non-string type becomes "" and ends in the error branch; calling Find marks
        // "type" as asked either way.
        const Json* type = o.Find("type");
        const std::string kind = type && type->is_string() ? type->get<std::string>() : "";
        if (kind == "circle") {
            v.type = TStoredVolumeType::Circle;
            o.Real("radius", v.radius);
            if (const Json* c = o.Find("center")) v.center = PointOf(*c, o.At("center"));
        } else if (kind == "box") {
            v.type = TStoredVolumeType::Box;
            if (const Json* p = o.Find("min")) v.min = PointOf(*p, o.At("min"));
            if (const Json* p = o.Find("max")) v.max = PointOf(*p, o.At("max"));
        } else if (kind == "polygon") {
            v.type = TStoredVolumeType::Polygon;
            if (const Json* vertices = o.Array("vertices")) {
                for (std::size_t p = 0; p < vertices->size(); ++p) {
                    v.vertex.push_back(PointOf((*vertices)[p], Indexed(o.At("vertices"), p)));
                }
            }
        } else if (kind == "pixel") {
            v.type = TStoredVolumeType::PixelPerfect;
        } else {
            Fail(o.At("type"), "expected \"circle\", \"box\", \"polygon\" or \"pixel\"");
        }
        // A name is read for every type except pixel, so a pixel volume that has a "name" member
        // fails at Finish.
        if (v.type != TStoredVolumeType::PixelPerfect) o.Text("name", v.name);
        if (const Json* tint = o.Array("tint")) {
            if (tint->size() != 3) Fail(o.At("tint"), "expected [red, green, blue]");
            for (std::size_t c = 0; c < 3; ++c) {
                const Json& value = (*tint)[c];
                if (!value.is_number_integer() || value.get<int64_t>() < 0 ||
                    value.get<int64_t>() > 255) {
                    Fail(o.At("tint"), "expected bytes 0..255");
                }
                // The range has already been checked, so the value fits in a byte.
                v.tint[c] = static_cast<uint8_t>(value.get<int>());
            }
        }
        o.Finish();
        return v;
    }

    // Takes the caller's TObject and leaves Finish to the caller, so a bounding-hierarchy entry
    // can keep its "key" in the same object. The top is depth 0 and anything deeper than 32 fails,
    // so levels 0 to 32 are accepted.
    static void Hierarchy(TObject& o, TStoredHierarchy& h, int depth) {
        if (depth > 32) Fail(o.Path(), "sub-hierarchies nested too deep");
        o.Text("name", h.name);
        if (const Json* volumes = o.Array("volumes")) {
            for (std::size_t v = 0; v < volumes->size(); ++v) {
                h.volumes.push_back(Volume((*volumes)[v], Indexed(o.At("volumes"), v)));
            }
        }
        if (const Json* children = o.Array("children")) {
            // Children are sized first and then filled recursively, each through its own TObject
            // and Finish.
            h.children.resize(children->size());
            for (std::size_t c = 0; c < children->size(); ++c) {
                TObject co((*children)[c], Indexed(o.At("children"), c));
                Hierarchy(co, h.children[c], depth + 1);
                co.Finish();
            }
        }
    }

    // Both members are looked up, so both count as asked. A script reference goes to m_Scripts,
    // whose text is used as it is; inline text is converted from UTF-8. With neither member the
    // source is empty, and it is still passed to StringToCode.
    void Script(TObject& o, TItemCoreStuff& it) {
        const Json* file = o.Find("script");
        const Json* inline_ = o.Find("sourceText");
        if (file && inline_) Fail(o.Path(), "give either \"script\" or \"sourceText\", not both");
        std::string source;
        if (file) {
            if (!file->is_string()) Fail(o.At("script"), "expected a file name");
            const std::string reference = file->get<std::string>();
            // An empty script source is treated like an unreadable file.
            std::optional<std::string> text = m_Scripts ? m_Scripts(reference) : std::nullopt;
            if (!text) Fail(o.At("script"), "cannot read script file " + reference);
            source = std::move(*text);
        } else if (inline_) {
            source = TObject::Text1252(*inline_, o.At("sourceText"));
        }
        // The limit applies to the final text from either source.
        if (source.size() > ITEM_MAX_SCRIPT_SIZE) {
            Fail(o.Path(), "script longer than 16384 bytes");
        }
        StringToCode(source, it.source);
    }

    // Only sets flags and never clears them. A number is used directly as the slot, while a name
    // is matched without regard to case against the non-empty EVENT_NAMES entries. Anything else,
    // such as true or 2.5, leaves the slot at -1 and fails as an unknown event.
    static void Events(const Json& j, const std::string& path, TItemCoreStuff& it) {
        for (std::size_t e = 0; e < j.size(); ++e) {
            const Json& event = j[e];
            int slot = -1;
            if (event.is_number_integer()) {
                slot = event.get<int>();
            } else if (event.is_string()) {
                for (int n = 0; n < EVENTS_MAX_TYPES; ++n) {
                    if (!EVENT_NAMES[n].empty() &&
                        lumora::text::SameText1252(EVENT_NAMES[n], event.get<std::string>())) {
                        slot = n;
                    }
                }
            }
            if (slot < 0 || slot >= EVENTS_MAX_TYPES) Fail(Indexed(path, e), "unknown event");
            it.handleEvent[slot] = true;
        }
    }

    void Item(const Json& j, const std::string& path, TItemCoreStuff& it) {
        TObject o(j, path);
        o.Text("filename", it.filename);
        o.Keyword("key", it.key);
        o.Keyword("location", it.location);
        o.Keyword("icon", it.icon);
        o.Keyword("glowImage", it.glowImage);
        o.Integer("specificRole", it.specificRole);
        o.Integer("specificCursor", it.specificCursor);
        Script(o, it);
        if (const Json* events = o.Array("handleEvent")) Events(*events, o.At("handleEvent"), it);
        o.Keyword("defaultMove", it.defaultMove);
        o.Real("XStart", it.XStart);
        o.Real("YStart", it.YStart);
        o.Real("ANStart", it.ANStart);
        o.Real("ZoomStartX", it.ZoomStartX);
        o.Real("ZoomStartY", it.ZoomStartY);
        o.Integer("layer", it.layer);
        o.Integer("slowMotionFactor", it.slowMotionFactor);
        o.Integer("displayMask", it.displayMask);
        o.Integer("zOrder", it.zOrder);
        o.Boolean("visible", it.visible);
        o.Boolean("active", it.active);
        o.Boolean("showHint", it.showHint);
        o.Real("glowCenterX", it.glowCenterX);
        o.Real("glowCenterY", it.glowCenterY);
        o.Integer("glowZOrder", it.glowZOrder);
        o.Text("hintName", it.hintName);
        // Each entry must name its slot; the default of -1 makes a missing index fail. A later
        // entry for the same index overwrites an earlier one, and unlisted slots keep their
        // values.
        if (const Json* variables = o.Array("variable")) {
            for (std::size_t v = 0; v < variables->size(); ++v) {
                TObject vo((*variables)[v], Indexed(o.At("variable"), v));
                int index = -1;
                vo.Integer("index", index);
                if (index < 0 || index >= ITEM_MAX_PARAMS) Fail(vo.At("index"), "must be 0..63");
                vo.Real("floatValue", it.variable[index].floatValue);
                vo.Text("stringValue", it.variable[index].stringValue);
                vo.Finish();
            }
        }
        if (const Json* friendly = o.Array("friendlyVariable")) {
            if (friendly->size() > ITEM_MAX_PARAMS)
                Fail(o.At("friendlyVariable"), "more than 64 entries");
            it.nbFriendlyVariables = static_cast<int32_t>(friendly->size());
            for (std::size_t v = 0; v < friendly->size(); ++v) {
                TObject vo((*friendly)[v], Indexed(o.At("friendlyVariable"), v));
                vo.Text("key", it.friendlyVariable[v].key);
                // Keys are upper-cased after the length check, so "door" is stored as "DOOR".
                it.friendlyVariable[v].key =
                    lumora::text::UpperCase1252(it.friendlyVariable[v].key.View());
                vo.Real("floatValue", it.friendlyVariable[v].floatValue);
                vo.Text("stringValue", it.friendlyVariable[v].stringValue);
                vo.Finish();
            }
        }
        if (const Json* animations = o.Array("animation")) {
            if (animations->size() > ITEM_MAX_ANIMATIONS)
                Fail(o.At("animation"), "more than 64 animations");
            it.nbAnimations = static_cast<int32_t>(animations->size());
            for (std::size_t a = 0; a < animations->size(); ++a) {
                Animation((*animations)[a], Indexed(o.At("animation"), a), it.animation[a]);
            }
        }
        if (const Json* moves = o.Array("move")) {
            it.move.resize(moves->size());
            for (std::size_t m = 0; m < moves->size(); ++m)
                Move((*moves)[m], Indexed(o.At("move"), m), it.move[m]);
        }
        // nbMoves follows the vector size, even when "move" is absent.
        it.nbMoves = static_cast<int32_t>(it.move.size());
        o.Real("X", it.X);
        o.Real("Y", it.Y);
        o.Real("Angle", it.Angle);
        o.Real("SizeX", it.SizeX);
        o.Real("SizeY", it.SizeY);
        o.Real("Alpha", it.Alpha);
        o.Integer("Darkness", it.Darkness);
        o.Integer("DisableCoef", it.DisableCoef);
        o.Integer("IdleCoef", it.IdleCoef);
        o.Text("currentPopupID", it.currentPopupID);
        o.Integer("currentPopupState", it.currentPopupState);
        o.Real("currentPopupCoef", it.currentPopupCoef);
        o.Integer("currentPopupDX", it.currentPopupDX);
        o.Integer("currentPopupDY", it.currentPopupDY);
        o.Integer("currentAnimation", it.currentAnimation);
        o.Real("currentFrameChrono", it.currentFrameChrono);
        o.Integer("currentFrame", it.currentFrame);
        o.Integer("currentMove", it.currentMove);
        o.Boolean("isMouseOver", it.isMouseOver);
        o.Integer("currentStep", it.currentStep);
        o.Real("StepChrono", it.StepChrono);
        o.Boolean("MoveFinished", it.MoveFinished);
        o.Boolean("MustPlayStartPathEvent", it.MustPlayStartPathEvent);
        o.Boolean("MustApplyClipping", it.MustApplyClipping);
        o.Real("ClipX", it.ClipX);
        o.Real("ClipY", it.ClipY);
        o.Real("ClipWidth", it.ClipWidth);
        o.Real("ClipHeight", it.ClipHeight);
        // The emitter count is checked before the fixed emitter arrays are filled.
        if (const Json* emitters = o.Array("emitters")) {
            if (emitters->size() > ITEM_MAX_NUM_PARTICLE_EMITTERS)
                Fail(o.At("emitters"), "more than 10 emitters");
            it.m_NumEmitters = static_cast<int32_t>(emitters->size());
            for (std::size_t e = 0; e < emitters->size(); ++e) {
                TObject eo((*emitters)[e], Indexed(o.At("emitters"), e));
                eo.Text("name", it.m_Emitters[e]);
                eo.Boolean("renderAboveItem", it.m_RenderEmitterAboveItem[e]);
                eo.Boolean("inheritItemRotation", it.m_EmitterInheritItemRotation[e]);
                eo.Finish();
            }
        }
        // Each entry is one object that carries the table key next to the hierarchy's name,
        // volumes and children, matching the writer's merged form.
        if (const Json* hierarchies = o.Array("boundingHierarchies")) {
            it.m_BoundingHierarchy.resize(hierarchies->size());
            for (std::size_t h = 0; h < hierarchies->size(); ++h) {
                TObject ho((*hierarchies)[h], Indexed(o.At("boundingHierarchies"), h));
                TItemHierarchy& entry = it.m_BoundingHierarchy[h];
                ho.Text("key", entry.key);
                entry.hierarchy.name = entry.key;  // the name defaults to the table key
                Hierarchy(ho, entry.hierarchy, 0);
                ho.Finish();
            }
        }
        o.Finish();
    }

    const TScriptSource& m_Scripts;
};

}  // namespace

// The writer is a temporary; the sink only has to stay valid during this call.
Json LevelToJson(const TLevelCoreStuff& lvl, const TScriptSink& sink) {
    return TLevelWriter(lvl, sink).Level();
}

// Points the thread-local explicitIds at a local set while reading. The catch-all clears the
// pointer before rethrowing, so it never outlives the set; `out` may be partly filled after a
// failure.
void LevelFromJson(const Json& json, const TScriptSource& scripts, TLevelCoreStuff& out) {
    std::set<const TKeyWord*> explicitSet;
    explicitIds = &explicitSet;
    try {
        TLevelReader(scripts).Level(json, out);
    } catch (...) {
        explicitIds = nullptr;
        throw;
    }
    explicitIds = nullptr;
    // Keywords given by name only get the index their name resolves to.
    auto resolved = std::make_unique<TLevelCoreStuff>(out);
    ResolveLevelNames(*resolved);
    std::vector<int32_t> ids;
    VisitKeywords(*resolved, [&ids](TKeyWord& k) { ids.push_back(k.id); });
    std::size_t index = 0;
    // The set holds addresses of keywords inside `out`, which is not resized between reading and
    // this visit, so address lookups still match. Keywords given an explicit id keep it even where
    // resolution would differ.
    VisitKeywords(out, [&](TKeyWord& k) {
        const int32_t id = ids[index++];
        if (!explicitSet.contains(&k)) k.id = id;
    });
}
