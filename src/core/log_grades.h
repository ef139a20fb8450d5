#pragma once
// Grades of log lines, from 0 (trace) to 5 (alarm). Every other value is the plain grade:
// no marker, white, stored as 0.
namespace vc::grade {

constexpr int Plain = -1;    // status lines: start, stop, folders chosen
constexpr int Trace = 0;     // chatter: device replies, searches
constexpr int Notice = 1;    // housekeeping: files deleted, a camera profile not loaded
constexpr int Minor = 2;     // a source lost, a recording toggled
constexpr int Warning = 3;   // an alert that could not be played
constexpr int Error = 4;     // a file not written, a port not opened, a full disk
constexpr int Alarm = 5;     // motion, sensors, settings lost
// A server's protocol line (SMTP, FTP, POP3 replies): stored and marked as Trace, shown on
// screen only when the operator asks for protocol lines (`CB_show_protocol`).
constexpr int Protocol = -2;

}  // namespace vc::grade
