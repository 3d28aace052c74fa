# Hardening flags for the programs built (filled in per toolchain).
