#pragma once
// Joins the world update to the script host: the world raises item events by number, and the
// host runs the matching event procedure. Also binds the host functions that start world
// effects (moving transitions, screen shake).

// Installs the dispatch into the world hooks; part of InitializeScriptHost.
void InstallItemEventDispatch();
