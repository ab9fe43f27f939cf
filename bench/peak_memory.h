// The process's peak resident memory so far, as the kernel counts it.
#pragma once

#include <QFile>

// VmHWM from /proc/self/status in kB; -1 where it cannot be read.
inline long peakMemoryKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}
