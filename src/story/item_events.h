#pragma once
// Joins the world update to the script host: the world raises item events by number, and the
// host runs the matching event procedure. The host functions that start world effects are
// bound with the rest of the catalogue (host_functions.h).

// Installs the dispatch into the world hooks; part of InitializeScriptHost.
void InstallItemEventDispatch();
