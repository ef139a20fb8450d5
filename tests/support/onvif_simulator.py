#!/usr/bin/python3
"""An ONVIF network camera for tests, written for this project: it answers WS-Discovery
probes, a device service and a media service (SOAP 1.2 over HTTP, every request checked
for a WS-UsernameToken with a password digest), and serves two profiles on RTSP.

  onvif_simulator.py --http-port N --rtsp-port N [--discovery-port 3702]
                     [--user admin] [--password secret] [--codec h264|h265]
                     [--maker M] [--model M] [--clock-offset SECONDS]
                     [--behave normal|no-media|no-profiles|garbage|silent] [--seconds 20]

What it covers of a Profile S device: WS-Discovery Probe/ProbeMatches on the multicast
group 239.255.255.250 (joined on the loopback) and on unicast; the device service's
GetSystemDateAndTime (open, as devices answer it before any login), GetDeviceInformation,
GetCapabilities and GetServices (pointing at the media service); the media service's
GetProfiles and GetStreamUri. Every other operation gets an ActionNotSupported fault; no
events, PTZ, imaging, Hello/Bye or Media2.

Profiles: "main" 1920 x 1080 at --fps (25) and "sub" 640 x 360 at --sub-fps (10), served at
rtsp://127.0.0.1:<rtsp-port>/main and /sub behind RTSP Digest with the same user and
password. The pictures are a clip per profile that the ffmpeg program encodes once
(libx264 or libx265) into a cache folder under the temporary folder; GStreamer only
demuxes, parses and packs them (no GStreamer encoder needed). Each RTSP client gets the
clip from its start; it ends after --seconds.

--behave: no-media leaves the media service out of GetCapabilities/GetServices;
no-profiles answers GetProfiles with none; garbage answers every HTTP request with text
that is not XML; silent accepts HTTP connections and never answers.
--clock-offset: the device's clock runs that many seconds off the host's; a token
created more than five minutes away from the device's clock is refused.

Prints "ready" once it listens; ends when its stdin closes.
Needs python3-gi, gir1.2-gst-rtsp-server-1.0, gstreamer1.0-plugins-good (rtph264pay,
rtph265pay, matroskademux), gstreamer1.0-plugins-bad (h264parse, h265parse) and ffmpeg.
"""
import argparse
import base64
import datetime
import hashlib
import http.server
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtsp, GstRtspServer  # noqa: E402
from rtsp_test_server import serve_until_stdin_closes  # noqa: E402  (beside this file)

MULTICAST_GROUP = '239.255.255.250'
SOAP = 'http://www.w3.org/2003/05/soap-envelope'
WSA = 'http://schemas.xmlsoap.org/ws/2004/08/addressing'
WSD = 'http://schemas.xmlsoap.org/ws/2005/04/discovery'
WSSE = 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd'
WSU = 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd'
TDS = 'http://www.onvif.org/ver10/device/wsdl'
TRT = 'http://www.onvif.org/ver10/media/wsdl'
TT = 'http://www.onvif.org/ver10/schema'
TOKEN_WINDOW = 300  # seconds a token's Created may differ from the device's clock

PROFILES = [  # token, width, height, the option naming its frame rate
    ('main', 1920, 1080, 'fps'),
    ('sub', 640, 360, 'sub_fps'),
]


def envelope(body, header=''):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<s:Envelope xmlns:s="%s" xmlns:a="%s" xmlns:d="%s" xmlns:tds="%s" xmlns:trt="%s" '
            'xmlns:tt="%s" xmlns:ter="http://www.onvif.org/ver10/error" '
            'xmlns:dn="http://www.onvif.org/ver10/network/wsdl">'
            '<s:Header>%s</s:Header><s:Body>%s</s:Body></s:Envelope>'
            % (SOAP, WSA, WSD, TDS, TRT, TT, header, body)).encode()


def fault(subcode, reason):
    return envelope('<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>%s</s:Value>'
                    '</s:Subcode></s:Code><s:Reason><s:Text xml:lang="en">%s</s:Text></s:Reason>'
                    '</s:Fault>' % (subcode, reason))


class Device:
    def __init__(self, options):
        self.options = options
        self.endpoint = 'urn:uuid:' + str(uuid.uuid4())
        host = '127.0.0.1'
        self.device_url = 'http://%s:%d/onvif/device_service' % (host, options.http_port)
        self.media_url = 'http://%s:%d/onvif/media_service' % (host, options.http_port)

    def now(self):
        return datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=self.options.clock_offset)

    # ---- WS-Discovery ----
    def probe_match(self, probe):
        try:
            root = ElementTree.fromstring(probe)
        except ElementTree.ParseError:
            return None
        if root.find('.//{%s}Probe' % WSD) is None:
            return None
        types = root.findtext('.//{%s}Types' % WSD) or ''
        # A probe for types other than a video transmitter or a device is not for us.
        if types.strip() and not re.search(r'(NetworkVideoTransmitter|Device)\b', types):
            return None
        message_id = root.findtext('.//{%s}MessageID' % WSA) or ''
        scopes = ' '.join([
            'onvif://www.onvif.org/type/video_encoder',
            'onvif://www.onvif.org/Profile/Streaming',
            'onvif://www.onvif.org/name/' + quote_scope(self.options.maker),
            'onvif://www.onvif.org/hardware/' + quote_scope(self.options.model),
            'onvif://www.onvif.org/location/test',
        ])
        header = ('<a:MessageID>uuid:%s</a:MessageID><a:RelatesTo>%s</a:RelatesTo>'
                  '<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>'
                  '<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>'
                  % (uuid.uuid4(), escape(message_id)))
        body = ('<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>%s</a:Address>'
                '</a:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>'
                '<d:Scopes>%s</d:Scopes><d:XAddrs>%s</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>'
                '</d:ProbeMatch></d:ProbeMatches>' % (self.endpoint, scopes, self.device_url))
        return envelope(body, header)

    # ---- SOAP services ----
    def answer(self, path, request):
        """(HTTP status, reply) for a SOAP request to `path`."""
        try:
            root = ElementTree.fromstring(request)
        except ElementTree.ParseError:
            return 400, fault('ter:WellFormed', 'Request is not well-formed XML')
        body = root.find('{%s}Body' % SOAP)
        if body is None or len(body) == 0:
            return 400, fault('ter:WellFormed', 'No SOAP body')
        operation = body[0]
        name = operation.tag.split('}')[-1]
        if name == 'GetSystemDateAndTime' and path.endswith('device_service'):
            return self.system_date_and_time()
        if not self.authorised(root):
            return 400, fault('ter:NotAuthorized', 'Sender not Authorized')
        device_ops = {
            'GetDeviceInformation': self.device_information,
            'GetCapabilities': self.capabilities,
            'GetServices': self.services,
        }
        media_ops = {
            'GetProfiles': self.profiles,
            'GetStreamUri': lambda: self.stream_uri(operation),
        }
        ops = device_ops if path.endswith('device_service') else media_ops if path.endswith('media_service') else {}
        if path.endswith('media_service') and self.options.behave == 'no-media':
            ops = {}
        if name not in ops:
            return 400, fault('ter:ActionNotSupported', 'Optional Action Not Implemented')
        return ops[name]()

    def authorised(self, root):
        token = root.find('.//{%s}UsernameToken' % WSSE)
        if token is None:
            return False
        user = token.findtext('{%s}Username' % WSSE) or ''
        digest = token.findtext('{%s}Password' % WSSE) or ''
        nonce = token.findtext('{%s}Nonce' % WSSE) or ''
        created = token.findtext('{%s}Created' % WSU) or ''
        try:
            raw_nonce = base64.b64decode(nonce, validate=True)
            when = datetime.datetime.strptime(created.strip().rstrip('Z').split('.')[0], '%Y-%m-%dT%H:%M:%S')
        except (ValueError, TypeError):
            return False
        when = when.replace(tzinfo=datetime.timezone.utc)
        if abs((when - self.now()).total_seconds()) > TOKEN_WINDOW:
            return False
        expected = base64.b64encode(hashlib.sha1(raw_nonce + created.encode() + self.options.password.encode()).digest())
        return user == self.options.user and digest.strip().encode() == expected

    def system_date_and_time(self):
        t = self.now()
        return 200, envelope(
            '<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>'
            '<tt:DaylightSavings>false</tt:DaylightSavings><tt:UTCDateTime>'
            '<tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>'
            '<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>'
            '</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>'
            % (t.hour, t.minute, t.second, t.year, t.month, t.day))

    def device_information(self):
        return 200, envelope(
            '<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>'
            '<tds:FirmwareVersion>1.0</tds:FirmwareVersion><tds:SerialNumber>SIM-0001</tds:SerialNumber>'
            '<tds:HardwareId>sim</tds:HardwareId></tds:GetDeviceInformationResponse>'
            % (escape(self.options.maker), escape(self.options.model)))

    def capabilities(self):
        media = ('' if self.options.behave == 'no-media' else
                 '<tt:Media><tt:XAddr>%s</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>false'
                 '</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>'
                 '</tt:StreamingCapabilities></tt:Media>' % self.media_url)
        return 200, envelope(
            '<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device><tt:XAddr>%s</tt:XAddr></tt:Device>'
            '%s</tds:Capabilities></tds:GetCapabilitiesResponse>' % (self.device_url, media))

    def services(self):
        listed = [(TDS, self.device_url)]
        if self.options.behave != 'no-media':
            listed.append((TRT, self.media_url))
        return 200, envelope('<tds:GetServicesResponse>%s</tds:GetServicesResponse>' % ''.join(
            '<tds:Service><tds:Namespace>%s</tds:Namespace><tds:XAddr>%s</tds:XAddr><tds:Version>'
            '<tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>' % item for item in listed))

    def profiles(self):
        if self.options.behave == 'no-profiles':
            return 200, envelope('<trt:GetProfilesResponse/>')
        encoding = 'H265' if self.options.codec == 'h265' else 'H264'
        items = []
        for token, width, height, rate in PROFILES:
            items.append(
                '<trt:Profiles token="%s" fixed="true"><tt:Name>%s</tt:Name>'
                '<tt:VideoSourceConfiguration token="vsc"><tt:Name>source</tt:Name><tt:UseCount>2</tt:UseCount>'
                '<tt:SourceToken>vs</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/>'
                '</tt:VideoSourceConfiguration>'
                '<tt:VideoEncoderConfiguration token="vec_%s"><tt:Name>%s</tt:Name><tt:UseCount>1</tt:UseCount>'
                '<tt:Encoding>%s</tt:Encoding><tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height>'
                '</tt:Resolution><tt:Quality>5</tt:Quality><tt:RateControl><tt:FrameRateLimit>%d'
                '</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4096'
                '</tt:BitrateLimit></tt:RateControl></tt:VideoEncoderConfiguration></trt:Profiles>'
                % (token, token, token, token, encoding, width, height, getattr(self.options, rate)))
        return 200, envelope('<trt:GetProfilesResponse>%s</trt:GetProfilesResponse>' % ''.join(items))

    def stream_uri(self, operation):
        token = (operation.findtext('{%s}ProfileToken' % TRT) or '').strip()
        if token not in [p[0] for p in PROFILES]:
            return 400, fault('ter:InvalidArgVal', 'No such profile')
        uri = 'rtsp://127.0.0.1:%d/%s' % (self.options.rtsp_port, token)
        return 200, envelope(
            '<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false'
            '</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>'
            '<tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse>' % uri)


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def quote_scope(text):
    from urllib.parse import quote
    return quote(text, safe='')


def serve_discovery(device, port):
    """Answers probes sent to the multicast group on the loopback, and sent straight to us."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('', port))
    # The loopback carries no multicast route of its own: the group is joined on its address.
    listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                        struct.pack('4s4s', socket.inet_aton(MULTICAST_GROUP), socket.inet_aton('127.0.0.1')))

    def loop():
        while True:
            data, sender = listener.recvfrom(65536)
            if device.options.behave == 'silent':
                continue
            reply = device.probe_match(data)
            if reply:
                listener.sendto(reply, sender)

    threading.Thread(target=loop, daemon=True).start()


def serve_soap(device, port):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def do_POST(self):
            request = self.rfile.read(int(self.headers.get('Content-Length', '0')))
            behave = device.options.behave
            if behave == 'silent':
                time.sleep(3600)
                return
            if behave == 'garbage':
                status, reply = 200, b'<html><body>Camera login</body'
            else:
                status, reply = device.answer(self.path, request)
            self.send_response(status)
            self.send_header('Content-Type', 'application/soap+xml; charset=utf-8')
            self.send_header('Content-Length', str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()


def encoded_clip(codec, width, height, rate, seconds):
    """A clip of a moving test picture, encoded once and kept under the temporary folder."""
    folder = os.path.join(tempfile.gettempdir(), 'vigilcore-onvif-clips')
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, '%s-%dx%d-%d-%d.mkv' % (codec, width, height, rate, seconds))
    if os.path.exists(path):
        return path
    if codec == 'h265':
        encoder = ['-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params',
                   'keyint=%d:min-keyint=%d:bframes=0:log-level=error' % (rate, rate)]
    else:
        encoder = ['-c:v', 'libx264', '-preset', 'ultrafast', '-tune', 'zerolatency', '-g', str(rate), '-bf', '0']
    part = '%s.%d.part.mkv' % (path, os.getpid())
    subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                    'testsrc2=size=%dx%d:rate=%d:duration=%d' % (width, height, rate, seconds),
                    '-pix_fmt', 'yuv420p'] + encoder + [part], check=True)
    os.replace(part, path)  # a test running beside us sees a whole clip or none
    return path


def serve_rtsp(options):
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address('127.0.0.1')
    server.set_service(str(options.rtsp_port))

    role = 'camera-user'
    token = GstRtspServer.RTSPToken()
    token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, role)
    auth = GstRtspServer.RTSPAuth()
    auth.add_digest(options.user, options.password, token)
    auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
    server.set_auth(auth)

    parse, pay = ('h265parse', 'rtph265pay') if options.codec == 'h265' else ('h264parse', 'rtph264pay')
    for name, width, height, rate in PROFILES:
        clip = encoded_clip(options.codec, width, height, getattr(options, rate), options.seconds)
        factory = GstRtspServer.RTSPMediaFactory()
        # Each client gets its own pipeline and so the clip from its start; the parameter
        # sets go out with every key frame as well as in the description.
        factory.set_launch('( filesrc location="%s" ! matroskademux ! %s ! %s name=pay0 pt=96 config-interval=-1 )'
                           % (clip, parse, pay))
        factory.set_shared(False)
        permissions = GstRtspServer.RTSPPermissions()
        permissions.add_role_from_structure(Gst.Structure.new_from_string(
            role + ', media.factory.access=(boolean)true, media.factory.construct=(boolean)true'))
        factory.set_permissions(permissions)
        server.get_mount_points().add_factory('/' + name, factory)
    if server.attach(None) == 0:
        print('cannot listen on RTSP port %d' % options.rtsp_port, flush=True)
        sys.exit(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--http-port', type=int, required=True)
    parser.add_argument('--rtsp-port', type=int, required=True)
    parser.add_argument('--discovery-port', type=int, default=3702)
    parser.add_argument('--user', default='admin')
    parser.add_argument('--password', default='secret')
    parser.add_argument('--codec', choices=['h264', 'h265'], default='h264')
    parser.add_argument('--maker', default='Vigilcore Test Cameras')
    parser.add_argument('--model', default='SIM-1080')
    parser.add_argument('--clock-offset', type=float, default=0)
    parser.add_argument('--behave', choices=['normal', 'no-media', 'no-profiles', 'garbage', 'silent'],
                        default='normal')
    parser.add_argument('--fps', type=int, default=25)
    parser.add_argument('--sub-fps', type=int, default=10)
    parser.add_argument('--seconds', type=int, default=20)
    options = parser.parse_args()

    device = Device(options)
    serve_rtsp(options)
    serve_soap(device, options.http_port)
    serve_discovery(device, options.discovery_port)

    serve_until_stdin_closes()


if __name__ == '__main__':
    main()
