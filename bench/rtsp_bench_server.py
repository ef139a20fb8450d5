#!/usr/bin/python3
# Network cameras for bench/rtsp_bench: GStreamer's RTSP server on 127.0.0.1 serving
# <count> live test patterns at rtsp://127.0.0.1:<port>/cam0 .. cam<count-1>, as RTP/JPEG
# or RTP/H.264 (a key frame every second). "h264-play" is H.264 that also sends a key frame
# as each client starts playing, as many cameras do for a new session; plain "h264" keeps
# its one-second rhythm, so a new client waits up to a second for its first key frame.
# Prints "ready" once it listens; ends with its parent's stdin. With "times" after the
# codec it also prints, on CLOCK_MONOTONIC in seconds, when each client connected
# ("connected <t>") and when each mount's media pipeline was built and playing
# ("prepared <mount> <t>"), so a harness can tell the server's own start-up from the
# client's share. "h264-clock" cameras run as independent cameras do: each mount's media is
# built before the server says "ready", not when a client asks for it, and its key frames keep
# the camera's own clock, one every second at a phase of its own (mount i at i/<count> of the
# second), whether or not a client watches; a client joining waits for its camera's next one,
# from nothing to a second. Plain "h264" builds a mount's media when its first client asks
# and starts the key-frame rhythm then, so every client waits about a whole second.
#
#   rtsp_bench_server.py <port> <count> <jpeg|h264|h264-play|h264-clock> [times] [width height]
#
# Needs python3-gi, gir1.2-gst-rtsp-server-1.0, gstreamer1.0-plugins-base/-good and,
# for H.264, gstreamer1.0-plugins-bad (openh264enc) — see scripts/packages.txt.
import sys
import threading
import time

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
gi.require_version('GstVideo', '1.0')
gi.require_version('GstRtsp', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer, GstVideo  # noqa: E402


def force_key_frame(media):
    pay = media.get_element().get_by_name('pay0')
    event = GstVideo.video_event_new_upstream_force_key_unit(Gst.CLOCK_TIME_NONE, True, 0)
    pay.get_static_pad('src').send_event(event)


def ask_key_frame(media, state):
    # The key frame the encoder made while the server prepared the media never reaches the
    # client; ask for a new one the moment the stream plays.
    if state == Gst.State.PLAYING:
        force_key_frame(media)


def keep_key_clock(medias, mount):
    # One key frame a second on this camera's clock (the encoder's own rhythm is ten seconds).
    def tick():
        if mount in medias:
            force_key_frame(medias[mount])
        return True

    def first():
        tick()
        GLib.timeout_add(1000, tick)
        return False

    return first


def main():
    port, count, codec = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rest = sys.argv[4:]
    times = bool(rest) and rest[0] == 'times'
    if times:
        rest = rest[1:]
    width = rest[0] if len(rest) > 1 else '320'
    height = rest[1] if len(rest) > 1 else '240'
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address('127.0.0.1')
    server.set_service(port)
    # Sixteen cameras each take their own connection; one server for all of them takes
    # sixteen at once. Its default queue of 5 waiting connections drops the others' first
    # packet, and the client's system sends it again only a second later.
    server.set_backlog(64)
    # Each camera answers its own client: the server's default of one thread for all clients
    # makes the sixteenth wait for fifteen media pipelines to be built before its own.
    server.get_thread_pool().set_max_threads(count)
    mounts = server.get_mount_points()
    raw = ('videotestsrc is-live=true pattern=ball ! video/x-raw,format=I420,width=%s,height=%s,framerate=25/1'
           % (width, height))
    if codec.startswith('h264'):
        gop = 250 if codec == 'h264-clock' else 25
        encode = ('openh264enc gop-size=%d complexity=low ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=1'
                  % gop)
    else:
        encode = 'jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26'
    medias = {}
    for i in range(count):
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( %s ! %s )' % (raw, encode))
        factory.set_shared(True)
        def configured(_factory, media, mount='/cam%d' % i):
            if times:
                media.connect('prepared', lambda _media: print('prepared %s %.6f' % (mount, time.monotonic()),
                                                             flush=True))
            if codec == 'h264-play':
                media.connect('new-state', ask_key_frame)
            medias[mount] = media
        factory.connect('media-configure', configured)
        mounts.add_factory('/cam%d' % i, factory)
        if codec == 'h264-clock':
            GLib.timeout_add(i * 1000 // count, keep_key_clock(medias, '/cam%d' % i))
    if times:
        server.connect('client-connected',
                       lambda _server, _client: print('connected %.6f' % time.monotonic(), flush=True))
    loop = GLib.MainLoop()

    def listen():
        if server.attach(None) == 0:
            print('cannot listen', flush=True)
            loop.quit()
        else:
            print('ready', flush=True)

    if codec == 'h264-clock':
        # Running before anyone asks, as a camera is: a client's request finds its media
        # built (shared media stay with their factory), and the server listens only once all
        # are. Preparing waits for the main loop, so it is done from a thread of its own.
        def build_cameras():
            for i in range(count):
                url = GstRtsp.RTSPUrl.parse('rtsp://127.0.0.1:%s/cam%d' % (port, i))[1]
                mounts.match('/cam%d' % i)[0].construct(url).prepare(None)
            listen()

        threading.Thread(target=build_cameras, daemon=True).start()
    else:
        listen()

    def watch_parent():
        sys.stdin.read()
        loop.quit()

    threading.Thread(target=watch_parent, daemon=True).start()
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
