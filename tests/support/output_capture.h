#pragma once

#include <QByteArray>

// Captures what the process writes to its standard output and error (both file descriptors, so Qt's
// own handlers and the test logger are caught too) from construction until take().
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Restores the descriptors and answers everything written meanwhile.
    QByteArray take();

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
    int m_file = -1;
};
