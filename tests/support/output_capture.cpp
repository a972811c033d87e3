/*
 * Points descriptors 1 and 2 at one unnamed temporary file, then puts the saved duplicates back. A
 * capture runs once: the first take() ends it, and later calls, the destructor's included, answer
 * nothing.
 */
#include "output_capture.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

OutputCapture::OutputCapture()
{
    char name[] = "/tmp/kestovar-capture-XXXXXX";
    m_file = mkstemp(name);
    if (m_file < 0)
        return;
    unlink(name);
    // Text buffered earlier must go to the old target first, or it would land in the capture.
    fflush(stdout);
    fflush(stderr);
    m_savedOut = dup(STDOUT_FILENO);
    m_savedErr = dup(STDERR_FILENO);
    dup2(m_file, STDOUT_FILENO);
    dup2(m_file, STDERR_FILENO);
}

OutputCapture::~OutputCapture()
{
    take();
}

QByteArray OutputCapture::take()
{
    if (m_file < 0)
        return {};
    fflush(stdout);
    fflush(stderr);
    dup2(m_savedOut, STDOUT_FILENO);
    dup2(m_savedErr, STDERR_FILENO);
    close(m_savedOut);
    close(m_savedErr);
    QByteArray out;
    lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    ssize_t length = 0;
    while ((length = read(m_file, buffer, sizeof buffer)) > 0)
        out.append(buffer, int(length));
    close(m_file);
    m_file = -1;
    return out;
}
