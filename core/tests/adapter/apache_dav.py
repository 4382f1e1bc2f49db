#!/usr/bin/env python3
"""A throw-away Apache httpd with mod_dav on 127.0.0.1, for the WebDAV adaptor tests.

Usage:  python3 apache_dav.py --dir DIR [--proxy PORT] [--tls] [--port PORT]
Writes its own configuration, password files and document root below DIR, starts
/usr/sbin/apache2 in the foreground on a free port (or on PORT, to come back where it was) (as the user "nobody" when started by
root) and prints one JSON line when it answers:
  {"port": P, "root": "DIR/dav", "error_log": "DIR/error.log", "scheme": "http" or "https"}
With --tls it speaks HTTPS only, with a fresh self-signed certificate (DIR/server.crt), as the
host of a local-network sync does.
It stops Apache and exits as soon as its standard input closes.

Locations (user "u", password "p" unless noted):
  /digest/   WebDAV, Digest authentication (realm "kelvra")
  /basic/    WebDAV, Basic authentication
  /noexpect/ WebDAV, Basic, but a request that carries an "Expect" header is refused with 417
  /plain/    no WebDAV: a static page answers every method with 200
  /remote.php/dav/files/alice/   WebDAV, Basic, user "alice", password "app-password"
  /index.php/login/v2, /login/v2/poll   passed on to 127.0.0.1:PORT when --proxy is given
The WebDAV folders all lie in DIR/dav/<location name>/.
"""

import argparse
import base64
import hashlib
import json
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

MODULES = ["mpm_prefork", "authz_core", "authn_core", "authn_file", "auth_basic",
           "auth_digest", "authz_user", "dav", "dav_fs", "alias", "dir", "proxy", "proxy_http", "rewrite"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def configuration(d, port, proxy, tls):
    modules = "\n".join("LoadModule %s_module /usr/lib/apache2/modules/mod_%s.so" % (m, m)
                        for m in MODULES + (["ssl"] if tls else []))
    if tls:
        modules += '\nSSLEngine on\nSSLCertificateFile "%s/server.crt"\nSSLCertificateKeyFile "%s/server.key"' % (d, d)
    dav = d + "/dav"
    proxied = ""
    if proxy:
        proxied = """
ProxyPass "/index.php/login/v2" "http://127.0.0.1:{p}/index.php/login/v2"
ProxyPass "/login/v2/poll" "http://127.0.0.1:{p}/login/v2/poll"
""".format(p=proxy)
    return """ServerRoot "{d}"
{modules}
Listen 127.0.0.1:{port}
ServerName 127.0.0.1
PidFile "{d}/httpd.pid"
DefaultRuntimeDir "{d}/run"
Mutex file:{d}/run default
ErrorLog "{d}/error.log"
LogLevel warn
DocumentRoot "{d}/www"
DAVLockDB "{d}/run/davlock"
KeepAlive On
<Directory />
  Require all denied
  AllowOverride None
</Directory>
<Directory "{d}/www">
  Require all granted
</Directory>
Alias /digest "{dav}/digest"
Alias /basic "{dav}/basic"
Alias /noexpect "{dav}/noexpect"
Alias /remote.php/dav/files/alice "{dav}/alice"
Alias /plain "{d}/www"
<Directory "{dav}/digest">
  Dav On
  AuthType Digest
  AuthName "kelvra"
  AuthDigestDomain /digest/
  AuthDigestProvider file
  AuthUserFile "{d}/digest.users"
  Require valid-user
</Directory>
<Directory "{dav}/basic">
  Dav On
  AuthType Basic
  AuthName "kelvra"
  AuthBasicProvider file
  AuthUserFile "{d}/basic.users"
  Require valid-user
</Directory>
<Directory "{dav}/noexpect">
  Dav On
  AuthType Basic
  AuthName "kelvra"
  AuthBasicProvider file
  AuthUserFile "{d}/basic.users"
  Require valid-user
  RewriteEngine On
  RewriteCond %{{HTTP:Expect}} .
  RewriteRule ^ - [R=417,L]
</Directory>
<Directory "{dav}/alice">
  Dav On
  AuthType Basic
  AuthName "nextcloud"
  AuthBasicProvider file
  AuthUserFile "{d}/alice.users"
  Require valid-user
</Directory>
<Directory "{d}/www">
  DirectoryIndex index.html
</Directory>
{proxied}
""".format(d=d, modules=modules, port=port, dav=dav, proxied=proxied)


def prepare(d, proxy, tls, fixed):
    port = fixed or free_port()
    if tls and not os.path.exists(d + "/server.crt"):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/server.key",
                        "-out", d + "/server.crt", "-days", "2", "-subj", "/CN=127.0.0.1"],
                       check=True, capture_output=True)
    for sub in ("run", "www", "dav/digest", "dav/basic", "dav/noexpect", "dav/alice"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    write(d + "/www/index.html", "<html><body>not a WebDAV server</body></html>\n")
    ha1 = hashlib.md5(b"u:kelvra:p").hexdigest()
    write(d + "/digest.users", "u:kelvra:%s\n" % ha1)
    sha = lambda pw: "{SHA}" + base64.b64encode(hashlib.sha1(pw).digest()).decode()
    write(d + "/basic.users", "u:%s\n" % sha(b"p"))
    write(d + "/alice.users", "alice:%s\n" % sha(b"app-password"))
    write(d + "/httpd.conf", configuration(d, port, proxy, tls))
    return port


def unprivileged(d):
    """The command prefix that drops root, and hands the folder to that user."""
    if os.geteuid() != 0:
        return []
    nobody = pwd.getpwnam("nobody")
    for root, dirs, files in os.walk(d):
        for name in dirs + files:
            os.chown(os.path.join(root, name), nobody.pw_uid, nobody.pw_gid)
    os.chown(d, nobody.pw_uid, nobody.pw_gid)
    return ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]


def wait_until_listening(port, process, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--proxy", type=int, default=0)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    d = os.path.abspath(args.dir)
    env = dict(os.environ, APACHE_RUN_DIR=d + "/run", APACHE_LOG_DIR=d)
    # Another server may take the free port before Apache binds it: then try another one.
    for attempt in range(3):
        port = prepare(d, args.proxy, args.tls, args.port)
        command = unprivileged(d) + ["/usr/sbin/apache2", "-X", "-f", d + "/httpd.conf"]
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=open(d + "/stderr.log", "w"))
        if wait_until_listening(port, process, 30):
            break
        if process.poll() is None:
            process.kill()
            process.wait()
    try:
        if process.poll() is not None:
            sys.stderr.write("apache did not start; see %s\n" % d)
            print(json.dumps({"error": "apache did not start"}), flush=True)
            return 1
        print(json.dumps({"port": port, "root": d + "/dav", "error_log": d + "/error.log",
                          "scheme": "https" if args.tls else "http"}), flush=True)
        sys.stdin.read()
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
