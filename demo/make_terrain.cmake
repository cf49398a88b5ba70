# Writes the terrain of the demo's update (cmake -DOUT=FILE -P make_terrain.cmake): 512 x 512
# cells of one byte each. The bytes are pseudo-random from a fixed seed, so the file is the
# same on every build (and so is the patch), and it compresses little: the update package is
# large enough for the download's progress bar to move in steps of the transfer block.
if(NOT OUT)
  message(FATAL_ERROR "make_terrain.cmake needs -DOUT=FILE")
endif()
string(RANDOM LENGTH 262144 ALPHABET "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
       RANDOM_SEED 2 cells)
file(WRITE "${OUT}" "${cells}")
