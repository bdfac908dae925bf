#pragma once
// What this process writes to one of its standard streams (1 output, 2 error) goes to a file
// while the object lives, the terminal's instead; Release gives the stream back and returns
// what was written. Header only.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace omdtest {

class CapturedOutput {
public:
    CapturedOutput(int stream, const std::string& path) : m_stream(stream), m_path(path) {
        Flush();
        m_saved = dup(stream);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, stream);
        close(fd);
    }
    ~CapturedOutput() { Release(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string Release() {
        if (m_saved >= 0) {
            Flush();
            dup2(m_saved, m_stream);
            close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    void Flush() { std::fflush(m_stream == 1 ? stdout : stderr); }

    int m_stream;
    std::string m_path;
    int m_saved = -1;
};

}  // namespace omdtest
