#pragma once

// Prepares the embedded browser. The browser engine runs its renderers in its own
// helper program, so this process is never one of its children: the result is always
// negative, and the caller goes on as the client.
int InitCef(int argc, char** argv);
// Shuts the embedded browser down; once, after the event loop or on the second-copy path.
void UnInitCef();
