/*
 * Builds in memory a screen set with every kind of record, for the world tests to encode, decode
 * and look up. It has two visuals, a background layer, two locations with adjacency and hints, and
 * two items. The first item, "door", carries a script, event flags, variables, a named variable,
 * two animations, a two-step move, an emitter and a bounding hierarchy with box, circle and
 * polygon volumes. Tests check exact values from here, such as "door", "open", FrameEnd 7 and
 * "dust", so changing one of them changes what those tests expect.
 */
#pragma once
// A small screen set that holds every kind of record, built in code for the world tests.

#include <memory>

#include "world/level_records.h"

// A circle volume named "circle" with the given radius, always centred at (1, 2, 3).
inline TStoredVolume Circle(float radius) {
    TStoredVolume v;
    v.type = TStoredVolumeType::Circle;
    v.name = "circle";
    v.radius = radius;
    v.center = {1, 2, 3};
    return v;
}

inline std::unique_ptr<TLevelCoreStuff> MakeSampleLevel() {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    lvl->labelsFile = "data\\levels\\hall.txt";
    lvl->nbVisuals = 2;
    lvl->visual[0].key.key = "hall_bg";
    lvl->visual[0].filename = "data\\art\\hall.png";
    lvl->visual[1].key.key = "door_frames";
    // The second visual has no file name and is marked load-on-demand, so decoders skip its
    // pixels.
    lvl->visual[1].isMainLayerVisualToLoadOnDemand = true;
    lvl->backgroundLayer[1][2].key = "hall_bg";
    lvl->defaultLocation.key = "hall";
    lvl->nbLocations = 2;
    lvl->location[0].key.key = "hall";
    lvl->location[0].mainLayer.key = "hall_bg";
    lvl->location[0].nbAdjacentLevel = 1;
    lvl->location[0].adjacentLevelId[0] = 1;
    lvl->location[0].nbHints = 2;
    // Only the second of the two hints gets a tool and a value. The first keeps its defaults.
    lvl->location[0].hints[1].required_tool = "TOOL_KEY";
    lvl->location[0].hints[1].valueQuant.floatValue = 2.5f;
    lvl->location[1].key.key = "cellar";
    lvl->currentLocation = 1;
    lvl->lastGameMusicPlayed = "data\\music\\hall.ogg";

    lvl->item.resize(2);
    TItemCoreStuff& door = lvl->item[0];
    door.key.key = "door";
    door.location.key = "hall";
    StringToCode("begin end.", door.source);
    door.handleEvent[EVENT_ONPHOTO] = true;
    door.defaultMove.key = "idle";
    door.XStart = 0.25f;
    // A nonzero glow lets the tests see that encoding and saving drop it.
    door.glowFactor = 40;
    door.variable[3].floatValue = 1.5f;
    door.variable[3].stringValue = "open";
    door.nbFriendlyVariables = 1;
    door.friendlyVariable[0].key = "STATE";
    door.nbAnimations = 2;
    door.animation[0].key.key = "closed";
    door.animation[0].FrameVisual.key = "door_frames";
    door.animation[0].m_BoundingHierarchyName = "door";
    door.animation[1].key.key = "open";
    door.animation[1].FrameEnd = 7;
    // Both the vector and its count are set, and kept equal. The same holds for the steps below.
    door.move.resize(1);
    door.nbMoves = 1;
    door.move[0].key.key = "idle";
    door.move[0].step.resize(2);
    door.move[0].nbSteps = 2;
    door.move[0].step[1].animation.key = "open";
    door.move[0].step[1].dt = 500;
    door.m_NumEmitters = 1;
    door.m_Emitters[0] = "dust";
    door.m_RenderEmitterAboveItem[0] = true;

    // The root "door" holds a 128 by 256 box, and its child "knob" holds an 8-radius circle and a
    // three-point polygon.
    TItemHierarchy hierarchy;
    hierarchy.key = "door";
    hierarchy.hierarchy.name = "door";
    TStoredVolume box;
    box.type = TStoredVolumeType::Box;
    box.name = "frame";
    box.max = {128, 256, 0};
    hierarchy.hierarchy.volumes.push_back(box);
    TStoredHierarchy knob;
    knob.name = "knob";
    knob.volumes.push_back(Circle(8));
    TStoredVolume polygon;
    polygon.type = TStoredVolumeType::Polygon;
    polygon.name = "shape";
    polygon.vertex = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    knob.volumes.push_back(polygon);
    hierarchy.hierarchy.children.push_back(knob);
    door.m_BoundingHierarchy.push_back(hierarchy);

    // The second item carries only its key. nbItems is set to match the two entries of the item
    // vector.
    lvl->item[1].key.key = "lamp";
    lvl->nbItems = 2;
    return lvl;
}
