#!/usr/bin/python3
# A network camera for tests: GStreamer's RTSP server on 127.0.0.1 serving a moving test
# pattern as RTP/JPEG at rtsp://127.0.0.1:<port>/cam, open only to <user>:<password>
# (Basic or Digest). Prints "ready" once it listens; ends with its parent's stdin.
#
#   rtsp_test_server.py <port> <user> <password> [basic|digest] [frames a second, 25] [jpeg|h264]
#
# H.264 (openh264, a key frame every second, the parameter sets in the description) needs
# gstreamer1.0-plugins-bad as well.
#
# Needs the Debian packages python3-gi, gir1.2-gst-rtsp-server-1.0,
# gstreamer1.0-plugins-base and gstreamer1.0-plugins-good (see scripts/packages.txt).
import sys
import threading

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def main():
    port, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    method = sys.argv[4] if len(sys.argv) > 4 else 'basic'
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 25
    h264 = len(sys.argv) > 6 and sys.argv[6] == 'h264'
    Gst.init(None)

    factory = GstRtspServer.RTSPMediaFactory()
    # RTP/JPEG carries 4:2:0 pictures only; a key frame every second for H.264.
    if h264:
        encode = ('openh264enc gop-size=%d complexity=low ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1'
                  % rate)
    else:
        encode = 'jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26'
    factory.set_launch('( videotestsrc is-live=true pattern=ball '
                       '! video/x-raw,format=I420,width=320,height=240,framerate=%d/1 ! %s )' % (rate, encode))
    factory.set_shared(True)
    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_role_from_structure(Gst.Structure.new_from_string(
        'camera-user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true'))
    factory.set_permissions(permissions)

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
    server.get_mount_points().add_factory('/cam', factory)
    if server.attach(None) == 0:
        print('cannot listen on port ' + port, flush=True)
        sys.exit(2)

    loop = GLib.MainLoop()
    # The test ends the server by closing stdin (or killing it); no orphan stays behind.
    threading.Thread(target=lambda: (sys.stdin.read(), loop.quit()), daemon=True).start()
    print('ready', flush=True)
    loop.run()


if __name__ == '__main__':
    main()
