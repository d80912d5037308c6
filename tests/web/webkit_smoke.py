#!/usr/bin/python3
"""The browser build in Safari's engine: Debian's WebKitGTK (through python3-gi) loads the built
site from a server on loopback in an offscreen window, the size of a phone held sideways. It
starts and answers a console script, and a purchase survives a restart of the browser on the same
website data folder. Run under an X server (xvfb-run); needs python3-gi and gir1.2-webkit2-4.1.

Usage: webkit_smoke.py SITE_DIR [SCRIPTS_DIR]     (SCRIPTS_DIR: tests/web/scripts beside this file)
Each browser runs in a child process of this one (`--browse URL DATA_DIR ANSWERS`), which prints
the page's console lines as "TYPE TEXT" and ends after ANSWERS console answers.
"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 240   # seconds for one browser run: a software-rendered start takes a while

# The page's console lines, handed to this process (WebKit writes its own copy only to the web
# process's standard output, mixed with its other messages).
CONSOLE_HOOK = """
(() => {
  const post = (type, args) => {
    try { window.webkit.messageHandlers.torvaline.postMessage(type + " " + Array.from(args).map(String).join(" ")); }
    catch (e) { /* no handler */ }
  };
  for (const type of ["log", "info", "warn", "error"]) {
    const original = console[type].bind(console);
    console[type] = (...args) => { post(type, args); original(...args); };
  }
  window.addEventListener("error", (e) => post("pageerror", [e.message]));
})();
"""


def browse(url, data_dir, answers):
    """One browser run: prints the console lines, exits 0 after `answers` answers, 1 on a failed
    console line, a page error or the timeout."""
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("WebKit2", "4.1")
    from gi.repository import GLib, Gtk, WebKit2

    manager = WebKit2.WebsiteDataManager(base_data_directory=os.path.join(data_dir, "data"),
                                         base_cache_directory=os.path.join(data_dir, "cache"))
    # Every address but loopback goes to a closed port, as in the Chromium tests: the game's
    # network probe and promotion fail as with the network down.
    manager.set_network_proxy_settings(WebKit2.NetworkProxyMode.CUSTOM,
                                       WebKit2.NetworkProxySettings.new("http://127.0.0.1:9", ["127.0.0.1", "localhost"]))
    context = WebKit2.WebContext.new_with_website_data_manager(manager)
    content = WebKit2.UserContentManager()
    content.add_script(WebKit2.UserScript(CONSOLE_HOOK, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                          WebKit2.UserScriptInjectionTime.START, None, None))
    view = WebKit2.WebView(web_context=context, user_content_manager=content)
    settings = view.get_settings()
    settings.set_enable_webgl(True)
    settings.set_enable_write_console_messages_to_stdout(False)
    state = {"answers": 0, "result": 1}

    def finish(result, delay_ms=0):
        state["result"] = result
        # A moment for the page's last storage writes to land before the browser goes.
        GLib.timeout_add(delay_ms, lambda: Gtk.main_quit() or False)

    def on_message(_manager, message):
        line = message.get_js_value().to_string()
        print(line, flush=True)
        kind, _, text = line.partition(" ")
        if text.startswith("line ") and text[5:].split(":")[0].isdigit() or kind == "pageerror":
            finish(1)
        elif kind == "log":
            state["answers"] += 1
            if state["answers"] == answers:
                finish(0, 1500)

    content.connect("script-message-received::torvaline", on_message)
    content.register_script_message_handler("torvaline")
    window = Gtk.OffscreenWindow()
    window.set_default_size(932, 430)
    window.add(view)
    window.show_all()
    GLib.timeout_add_seconds(TIMEOUT, lambda: (print(f"timeout: {TIMEOUT} s", flush=True), finish(1)) and False)
    view.load_uri(url)
    Gtk.main()
    return state["result"]


class Site(http.server.SimpleHTTPRequestHandler):
    """The site at /, the console scripts at /tests/, on loopback."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".tvs": "text/plain; charset=utf-8",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, *args, site, scripts, **kwargs):
        self.site, self.scripts = site, scripts
        super().__init__(*args, directory=site, **kwargs)

    def translate_path(self, path):
        clean = path.split("?", 1)[0].split("#", 1)[0]
        if clean.startswith("/tests/"):
            name = os.path.basename(clean)
            return os.path.join(self.scripts, name)
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def run(url, data_dir, answers):
    """A browser in a child process; returns its console answers (lines of type log)."""
    child = subprocess.run([sys.executable, os.path.abspath(__file__), "--browse", url, data_dir, str(answers)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=TIMEOUT + 60)
    lines = child.stdout.splitlines()
    if child.returncode != 0:
        tail = "\n".join("  " + l for l in lines[-30:])
        raise AssertionError(f"{url}: the browser run failed (exit {child.returncode})\n{tail}")
    return [l.partition(" ")[2] for l in lines if l.startswith("log ")]


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--browse":
        sys.exit(browse(sys.argv[2], sys.argv[3], int(sys.argv[4])))
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../build/web/site"))
    scripts = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "scripts"))
    handler = functools.partial(Site, site=site, scripts=scripts)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html?script=tests/"
    folders = []
    failures = 0

    def check(name, fn):
        nonlocal failures
        try:
            fn()
            print(f"ok - {name}", flush=True)
        except AssertionError as e:
            failures += 1
            print(f"not ok - {name}\n{e}", flush=True)

    def folder():
        folders.append(tempfile.mkdtemp(prefix="torvaline-webkit-"))
        return folders[-1]

    def boots():
        answers = run(base + "boot.tvs", folder(), 1)
        assert answers == ["Garage"], answers

    def keeps_a_purchase():
        data = folder()
        bought = run(base + "buy.tvs", data, 1)
        assert bought == ["1"], f"Car1 after buying: {bought}"
        owned = run(base + "owned.tvs", data, 2)
        assert owned == ["1", "0"], f"Car1 and Money after the restart: {owned}"

    try:
        check("WebKit starts the game in the garage and answers a console script", boots)
        check("WebKit keeps a purchase when the browser is closed and started again", keeps_a_purchase)
    finally:
        server.shutdown()
        for f in folders:
            shutil.rmtree(f, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
