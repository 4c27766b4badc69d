"""What the Python tests share: the private X desktop and Wine, the show as the tests see it, decoded tracks and
the recording's check, and the show's numbers. Found through PYTHONPATH, which the CMake helper sets."""
