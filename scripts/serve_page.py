#!/usr/bin/env python3
"""serve_page.py FOLDER PORT: the page's staged folder on 127.0.0.1:PORT, as a static host serves it.

Only the folder's own files, with the content types a static host gives them, whatever this
machine's MIME table says; anything else is not found. Used by scripts/festo.sh web and the
browser test.
"""
import functools
import http.server
import sys

TYPES = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {'': 'application/octet-stream', **TYPES}

    def list_directory(self, path):
        self.send_error(404, 'Not found')
        return None


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: serve_page.py FOLDER PORT')
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(PageHandler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        server.serve_forever()


if __name__ == '__main__':
    main()
