# Unit tests of the page counters (no display needed).
