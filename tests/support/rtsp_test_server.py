#!/usr/bin/python3
# A network camera for tests: GStreamer's RTSP server on 127.0.0.1 serving a moving test
# pattern as RTP/JPEG at rtsp://127.0.0.1:<port>/cam, open only to <user>:<password>
# (Basic or Digest). Prints "ready" once it listens; ends with its parent's stdin.
#
#   rtsp_test_server.py <port> <user> <password> [basic|digest] [frames a second, 25] [jpeg|h264|h265]
#                       [size=<w>x<h>] [sub=<w>x<h>@<fps>] [motion=<file>]
#
# H.264 (openh264, a key frame every second, the parameter sets in the description) needs
# gstreamer1.0-plugins-bad as well; H.265 (x265, the same rhythm) gstreamer1.0-plugins-bad.
# size: the picture at /cam (320x240). sub: a second, smaller stream of the same camera at
# /sub, as network cameras offer one, H.264 at its own rate. With sub, the main stream shows
# a still pattern and the sub-stream the same pattern, scrolling while <file> exists (a
# moving scene seen only on the sub-stream).
#
# Needs the Debian packages python3-gi, gir1.2-gst-rtsp-server-1.0,
# gstreamer1.0-plugins-base and gstreamer1.0-plugins-good (see scripts/packages.txt).
import os
import sys
import threading

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def media_factory(permissions, codec, rate, width, height, source):
    factory = GstRtspServer.RTSPMediaFactory()
    # RTP/JPEG carries 4:2:0 pictures only; a key frame every second for H.264 and H.265.
    if codec == 'h264':
        encode = ('openh264enc gop-size=%d complexity=low ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1'
                  % rate)
    elif codec == 'h265':
        encode = ('x265enc speed-preset=ultrafast tune=zerolatency key-int-max=%d ! h265parse '
                  '! rtph265pay name=pay0 pt=96 config-interval=1' % rate)
    else:
        encode = 'jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26'
    factory.set_launch('( videotestsrc is-live=true %s '
                       '! video/x-raw,format=I420,width=%s,height=%s,framerate=%d/1 ! %s )'
                       % (source, width, height, rate, encode))
    factory.set_shared(True)
    factory.set_permissions(permissions)
    return factory


def follow_motion_file(factory, path):
    # The pattern scrolls while the file exists, checked ten times a second.
    sources = []
    factory.connect('media-configure', lambda f, media: sources.append(media.get_element().get_by_name('src')))

    def check():
        speed = 16 if os.path.exists(path) else 0
        for source in sources:
            source.set_property('horizontal-speed', speed)
        return True

    GLib.timeout_add(100, check)


def serve_until_stdin_closes():
    """Says "ready" and serves until stdin closes: the test (or bench) that started the server
    ends it by closing its stdin, or by killing it, so no orphan stays behind."""
    loop = GLib.MainLoop()
    threading.Thread(target=lambda: (sys.stdin.read(), loop.quit()), daemon=True).start()
    print('ready', flush=True)
    loop.run()


def main():
    port, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    method = sys.argv[4] if len(sys.argv) > 4 else 'basic'
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 25
    codec = sys.argv[6] if len(sys.argv) > 6 else 'jpeg'
    options = dict(a.split('=', 1) for a in sys.argv[7:])
    width, height = options.get('size', '320x240').split('x')
    Gst.init(None)

    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_role_from_structure(Gst.Structure.new_from_string(
        'camera-user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true'))
    mounts = {}
    pattern = 'pattern=smpte' if 'sub' in options else 'pattern=ball'
    mounts['/cam'] = media_factory(permissions, codec, rate, width, height, 'name=src ' + pattern)
    if 'sub' in options:
        size, sub_rate = options['sub'].split('@')
        sub_width, sub_height = size.split('x')
        sub = media_factory(permissions, 'h264', int(sub_rate), sub_width, sub_height, 'name=src pattern=smpte')
        mounts['/sub'] = sub
        if 'motion' in options:
            follow_motion_file(sub, options['motion'])

    token = GstRtspServer.RTSPToken()
    token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, 'camera-user')
    auth = GstRtspServer.RTSPAuth()
    if method == 'digest':
        auth.add_digest(user, password, token)
        auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
    else:
        auth.add_basic(GstRtspServer.RTSPAuth.make_basic(user, password), token)
        auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)

    server = GstRtspServer.RTSPServer()
    server.set_address('127.0.0.1')
    server.set_service(port)
    server.set_auth(auth)
    for path, factory in mounts.items():
        server.get_mount_points().add_factory(path, factory)
    if server.attach(None) == 0:
        print('cannot listen on port ' + port, flush=True)
        sys.exit(2)

    serve_until_stdin_closes()


if __name__ == '__main__':
    main()
