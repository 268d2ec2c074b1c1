// vantory_app_driver: the application's commands without a display.
//
// The driver starts as the program does (the embedded service registry, the
// application configuration, the setup step with the data directory of the
// environment: XDG_DATA_HOME or HOME), with a fake shell in place of the
// windows. Then it reads one JSON object per line on standard input and
// writes one JSON object per line on standard output, flushed per line, in
// the order in which things happened.
//
// Options:
//   --stop-before-rename  every settings-file save, once its temporary file
//                         is written and flushed, reports
//                         {"kind":"before_rename","temporary":path} and
//                         waits there for ever (a test then kills it).
//
// Start-up writes what the setup step did (the main window's "title", the
// "menu") and then {"kind":"ready"}. A failed setup step writes its message
// to standard error and ends the driver with status 1.
//
// Input lines, each finished by the driver before it reads the next:
//   {"window": label, "command": name, "args": {...}}
//        a call from the page of that window ("args" may be left out). It
//        goes through the shell's routing with the application's grants
//        (refusals "Command … not allowed by ACL", "Command … not found"),
//        then to the program's command table or, for "plugin:…" names, to
//        the fake shell. Last line: {"kind":"answer","ok":bool,"value":…}.
//   {"menu": id}          the user chooses an own menu item.
//   {"close": label}      the user closes a window.
//   {"dialogs": [a, …]}   answers of the next dialogs: "ok", "cancel" or null
//                         (the dialog goes away without an answer); with
//                         none scripted, a dialog goes away unanswered.
//   {"files": [a, …]}     answers of the next file choosers: [path, …] or null.
//   {"progressClock": {"stepMs": MS, "failFrom": N}}
//                         the progress forwarders of later discoveries read a
//                         clock that moves MS milliseconds with every reading
//                         (0: it stands still, so only the first and the last
//                         message of each stage reach the page; 50: every
//                         message does). With "failFrom", its readings from
//                         the N-th on (counted from 0) throw, as a forwarder
//                         that stops on a broken invariant.
//   {"fail": [op, …]}     shell operations that fail from now on ("title",
//                         "title <window>" for one window's, "focus",
//                         "open", "background", "menu"); [] for none.
//   Each line but a call ends with {"kind":"done"} once everything it
//   started has ended. A line that does not read: {"kind":"error","message"}.
//
// Output lines of the fake shell (window: a label):
//   {"kind":"event","event":name,"payload":…}              to every window
//   {"kind":"channel","window":w,"channel":id,"message":…}
//   {"kind":"attention","window":w}
//   {"kind":"title","window":w,"title":t}                  an open window retitled
//   {"kind":"focus","window":w}                            an open window shown and focused
//   {"kind":"open","window":w,"title":t,"page":p}          a window built, shown, focused
//   {"kind":"close","window":w}
//   {"kind":"background","window":w,"color":[r,g,b,a]}
//   {"kind":"menu","menu":{"submenus":[{"text","items":[…]}],"about":{"name","version"}}}
//        items: {"standard":action,"text"}, {"separator":true},
//        {"id","text","accelerator"?}
//   {"kind":"dialog","window":w,"title","message","okLabel","cancelLabel","answer"}
//   {"kind":"confirm"|"message","window":w,"title","message","answer"}
//   {"kind":"files","window":w,"title","multiple","filters":[{"name","extensions"}],
//        "buttons":[cancel,accept],"answer"}
#pragma once
