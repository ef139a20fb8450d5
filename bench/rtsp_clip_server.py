#!/usr/bin/python3
# Network cameras with a main and a sub-stream for the benches: GStreamer's RTSP server on
# 127.0.0.1 serving <count> cameras, each with its main stream at rtsp://127.0.0.1:<port>/cam<i>
# and, unless <sub clip> is "-", its sub-stream at /sub<i>. Every stream is a clip made once
# with the ffmpeg program (an H.264 or H.265 elementary stream in start codes) played in a
# loop at its own rate, sent as it is: the server encodes nothing, so it can serve more
# streams than a live encoder on this machine. Prints "ready" once it listens; ends with its
# parent's stdin.
#
#   rtsp_clip_server.py <port> <count> <main clip> <main fps> <sub clip | -> <sub fps>
#
# A clip's codec is its suffix: .h264 or .h265. Needs python3-gi, gir1.2-gst-rtsp-server-1.0,
# gstreamer1.0-plugins-base/-good/-bad (h264parse, h265parse) — see scripts/packages.txt.
import os
import sys

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer  # noqa: E402

# The test RTSP server's way of running until stdin closes.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support'))
from rtsp_test_server import serve_until_stdin_closes  # noqa: E402


def factory_for(clip, rate):
    codec = 'h265' if clip.endswith('.h265') else 'h264'
    factory = GstRtspServer.RTSPMediaFactory()
    # The parser stamps each picture from the rate; the server's sinks send them on time.
    factory.set_launch(
        '( multifilesrc location=%s loop=true caps="video/x-%s,stream-format=byte-stream,framerate=%d/1" '
        '! %sparse ! rtp%spay name=pay0 pt=96 config-interval=1 )' % (clip, codec, rate, codec, codec))
    factory.set_shared(True)
    return factory


def main():
    port, count = sys.argv[1], int(sys.argv[2])
    main_clip, main_rate = sys.argv[3], int(sys.argv[4])
    sub_clip, sub_rate = sys.argv[5], int(sys.argv[6])
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address('127.0.0.1')
    server.set_service(port)
    mounts = server.get_mount_points()
    for i in range(count):
        mounts.add_factory('/cam%d' % i, factory_for(main_clip, main_rate))
        if sub_clip != '-':
            mounts.add_factory('/sub%d' % i, factory_for(sub_clip, sub_rate))
    if server.attach(None) == 0:
        print('cannot listen on port ' + port, flush=True)
        sys.exit(2)
    serve_until_stdin_closes()


if __name__ == '__main__':
    main()
