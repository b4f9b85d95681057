# The data files beside the program, named once for every build and package:
# the five model files (written by tools/models/) and the soundtrack
# (tools/soundtrack/; the Windows build carries its Ogg Vorbis rendering).
set(INVITE_MODEL_FILE_NAMES data1.dat data2.dat data3.dat data4.dat data5.dat)
set(INVITE_SOUNDTRACK_FILE_NAME data6.dat)
set(INVITE_DATA_FILE_NAMES ${INVITE_MODEL_FILE_NAMES} ${INVITE_SOUNDTRACK_FILE_NAME})
# The letters' glyph meshes (tools/glyph_meshes/), for the browser build only:
# the desktop programs make their letters from a font.
set(INVITE_GLYPH_MESH_FILE_NAME glyphs.dat)
