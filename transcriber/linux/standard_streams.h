#pragma once

// What a host may do to tovra-voice's standard streams before and while it runs.

namespace tovra_voice {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Otherwise the
// first descriptor the tool opens (the stdin reader's wake pipe, the sound server's
// socket) would take its number and be read or written as a standard stream: a
// closed standard input must read as its end, not as the wake pipe.
void occupyClosedStandardDescriptors();

// A host that closes its end of standard output or standard error must not kill the
// process with SIGPIPE: the write fails with EPIPE instead, and write results are
// ignored, so the run goes on to its orderly end and exit status 0.
void ignoreBrokenPipes();

}  // namespace tovra_voice
