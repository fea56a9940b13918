#pragma once
// Start-up stamps for the start-up benchmark, written only when DORZAN_START_TRACE names a file:
// one line per mark, "name monotonic-ns process-cpu-ns". Off, every call is a cheap no-op.
class QApplication;

namespace dorzan {

// Reads the switch and, when on, watches the first paint of each top-level window: the first one
// painted is "first_frame", the first painted window holding a widget of class `main_class` is
// "main_up". Call once, right after the QApplication is made.
void start_trace_begin(QApplication& qapp, const char* main_class = "dorzan::MainView");
// One named mark (profiling of the start-up steps).
void start_mark(const char* name);
bool start_trace_on();

}  // namespace dorzan
