#pragma once
// Texts of the storage manager: megabyte figures as the log and the Storage page print
// them, the drive list of the Storage page and the Assign button's folder.
#include <QString>
#include <QVector>

namespace vc {

class VolumeLayer;

// Whole megabytes with thousands separators ("#,#"); zero prints as nothing.
QString groupedMb(qint64 mb);
// Megabytes with thousands separators and two decimals ("#,#.00"): 1234 gives "1,234.00".
QString groupedMbCents(double mb);

// A log folder without its final "/", for the lines that end it with ".".
QString folderForSentence(const QString &folder);

class InterfaceTexts;

struct DriveListItem {
    QString text;
    bool inUse = false;  // the volume of the current log folder (drawn with the "in use" icon)
};

// One item per volume whose free space can be read: root, ": System/Log Drive   " or
// ": Log Drive            " (the language's words, `drive_system` and `drive_log`), free
// MB, " Mb  (", size MB, " Mb)".
QVector<DriveListItem> driveListItems(const VolumeLayer &volumes, const QString &logFolder, const InterfaceTexts &texts);

// The user-mode log folder the Assign button makes of the selected folder:
// "/srv" gives "/srv/VCLog/", "/" gives "/VCLog/".
QString assignedLogFolder(const QString &selectedFolder);

}  // namespace vc
