// Webhooks against a receiver the test starts (Python http.server): signed bodies in order,
// a wrong secret refused, and events kept on disk while the receiver is down, delivered after
// a restart of the sender.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "integration/webhook_post.h"
#include "integration/webhook_queue.h"
#include "integration/webhook_sender.h"
#include "support/free_port.h"
#include "support/webhook_receiver.h"
#include "support/wait.h"

using vc::WebhookSender;
using vc::WebhookWorker;
using vc::testing::WebhookReceiver;
using vc::testing::waitUntil;

namespace {

vc::WebhookSettings settings(quint16 port, const QString &secret) {
    vc::WebhookSettings s;
    s.urls = {QStringLiteral("http://127.0.0.1:%1/hook").arg(port)};
    s.secret = secret;
    s.timeoutSeconds = 3;
    return s;
}

QByteArray event(int i) { return QStringLiteral("{\"kind\":\"motion_start\",\"n\":%1}").arg(i).toUtf8(); }

}  // namespace

TEST(WebhookSignature, IsTheHmacSha256OfTheBodyInHex) {
    // RFC 4231 test case 2.
    EXPECT_EQ(vc::webhookSignature("Jefe", "what do ya want for nothing?"),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(WebhookQueue, KeepsOrderAcrossInstancesAndDropsTheOldestBeyondItsLimit) {
    QTemporaryDir dir;
    {
        vc::WebhookQueue q(dir.path(), 3);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(q.add("http://a/", event(i)));
    }
    vc::WebhookQueue q(dir.path(), 3);  // a restart
    int dropped = 0;
    ASSERT_TRUE(q.add("http://a/", event(2), &dropped));
    EXPECT_EQ(dropped, 0);
    ASSERT_TRUE(q.add("http://b/", event(3), &dropped));
    EXPECT_EQ(dropped, 1);
    QList<QByteArray> bodies;
    while (auto d = q.oldest()) {
        bodies << d->body;
        q.remove(*d);
    }
    EXPECT_EQ(bodies, (QList<QByteArray>{event(1), event(2), event(3)}));
}

TEST(WebhookQueue, DamagedFilesAreRemovedNotDelivered) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("0000000000000000.hook"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no line break");
    junk.close();
    vc::WebhookQueue q(dir.path());
    ASSERT_TRUE(q.add("http://a/", event(1)));
    auto d = q.oldest();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body, event(1));
    EXPECT_FALSE(junk.exists());
}

TEST(Webhooks, SignedBodiesArriveInOrder) {
    const quint16 port = vc::testing::freeTcpPort();
    WebhookReceiver receiver(port, "shared");
    ASSERT_TRUE(receiver.start());
    QTemporaryDir dir;
    WebhookSender sender(dir.path());
    sender.configure(settings(port, "shared"));
    for (int i = 0; i < 10; ++i) sender.send(event(i));
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().size() == 10; }, 10000));
    QStringList expected;
    for (int i = 0; i < 10; ++i) expected << QString::fromUtf8(event(i));
    EXPECT_EQ(receiver.bodies(), expected);
    for (const QJsonObject &r : receiver.requests()) EXPECT_TRUE(r.value("signature_ok").toBool());
    EXPECT_TRUE(waitUntil([&] { return QDir(dir.path()).entryList({"*.hook"}, QDir::Files).isEmpty(); }));
}

TEST(Webhooks, WrongSecretIsRefusedForGoodAndSaid) {
    const quint16 port = vc::testing::freeTcpPort();
    WebhookReceiver receiver(port, "shared");
    ASSERT_TRUE(receiver.start());
    QTemporaryDir dir;
    WebhookSender sender(dir.path());
    QStringList notes;
    QObject::connect(&sender, &WebhookSender::note, [&](WebhookWorker::Note n, const QString &detail) {
        if (n == WebhookWorker::Note::Refused) notes << detail;
    });
    auto s = settings(port, "guessed");
    s.urls = {QStringLiteral("http://hookuser:urlpass@127.0.0.1:%1/hook").arg(port)};
    sender.configure(s);
    sender.send(event(1));
    ASSERT_TRUE(waitUntil([&] { return notes.size() == 1; }, 10000));
    EXPECT_TRUE(notes[0].contains("HTTP 401"));
    EXPECT_FALSE(notes[0].contains("guessed")) << "the secret is never logged";
    EXPECT_FALSE(notes[0].contains("urlpass")) << "nor a password in the URL";
    EXPECT_TRUE(notes[0].contains("127.0.0.1")) << notes[0].toStdString();
    EXPECT_FALSE(receiver.requests().at(0).value("signature_ok").toBool());
}

TEST(Webhooks, EventsWaitOnDiskWhileTheReceiverIsDownAndArriveAfterARestart) {
    const quint16 port = vc::testing::freeTcpPort();
    QTemporaryDir dir;
    {
        WebhookSender sender(dir.path());
        int failing = 0;
        QObject::connect(&sender, &WebhookSender::note, [&](WebhookWorker::Note n, const QString &) {
            if (n == WebhookWorker::Note::Failing) ++failing;
        });
        sender.configure(settings(port, "shared"));
        for (int i = 0; i < 5; ++i) sender.send(event(i));
        ASSERT_TRUE(waitUntil([&] { return failing == 1; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return QDir(dir.path()).entryList({"*.hook"}, QDir::Files).size() == 5; }));
        QTest::qWait(1500);
        EXPECT_EQ(failing, 1) << "said once while it stays down";
    }  // the station ends
    WebhookReceiver receiver(port, "shared");
    ASSERT_TRUE(receiver.start());
    WebhookSender restarted(dir.path());
    restarted.configure(settings(port, "shared"));
    ASSERT_TRUE(waitUntil([&] { return receiver.requests().size() == 5; }, 10000));
    QStringList expected;
    for (int i = 0; i < 5; ++i) expected << QString::fromUtf8(event(i));
    EXPECT_EQ(receiver.bodies(), expected);
}
