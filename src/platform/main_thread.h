#pragma once
// The thread rule of the whole program, and the hand-over queue that keeps it.
//
// Two threads run: the main thread (the frame loop) and at most one loading thread (start-up
// data, screen sets in the background). The loading thread reads files and decodes pixels into
// memory that nobody else looks at yet; it touches no SDL video call (windows, cursors, the
// display mode), no GL, no live scene-node tree and no shared registry (mouse handler,
// animation engine, deferred release, sound lists). Everything else belongs to the main thread:
// what the loading thread prepared and must finish there (a system cursor built from decoded
// pixels, a texture upload, attaching a tree) it posts to the queue below, which the frame loop
// runs once per frame. A display change waits while a loading thread runs.
//
// The functions here may be called from either thread.

#include <functional>

// Called once by the thread that runs the frame loop, before any loading thread starts.
void MarkMainThread();
// True on the thread that called MarkMainThread (and on any thread before it was called).
bool IsMainThread();
// Runs the task now on the main thread; from another thread it is queued for the main thread.
void RunOnMainThread(std::function<void()> vTask);
// Main thread: runs every queued task in the order they were posted.
void RunMainThreadTasks();
// Tasks still waiting (for tests).
int GetPendingMainThreadTaskCount();
