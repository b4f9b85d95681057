#pragma once

// The demo from start-up to shutdown, in the steps every system's loop is
// made of. The desktop entry points (linux/main.cpp: main; win32/main.cpp:
// WinMain, which takes no arguments from the system) call runDemo, which runs
// the steps in its own loop; the browser's entry (web/main.cpp) calls the
// same steps from the page's animation callback, since a page may not keep
// the main thread.

// Start-up: the scene's GL-free work begun, the window and its GL context
// opened, the scene loaded and the soundtrack started. False, with the
// reason said on standard error and nothing left open, when there is no
// window or GL context.
bool startDemo();
// The frame start-up draws before the loop, at the frame clock's time.
void drawFirstFrame();

// What one pass of the loop did.
enum class LoopPass {
    message,   // handled one message
    frame,     // drew and swapped a frame
    idle,      // nothing to do: the window is minimised and the queue empty
    quit,      // the demo is asked to end; the loop is over
};
// One pass of the loop: the next message if there is one, else a frame while
// the window is active.
LoopPass runLoopPass();

// The scene that start-up loaded, for the steps of the ending that a system
// runs itself (the browser fades the music out without blocking).
class DemoScene;
DemoScene* demoScene();
// The ending: the scene goes while its context is still current (the music
// fades out first, unless it is already closed), then the window; the exit
// status.
int endDemo();

// Start-up, the loop until quit (waiting for messages while minimised) and
// the ending; the program's exit status.
int runDemo();
