# The start-up files of a working folder, each by what it is: the one place their
# names are written. The build makes and installs them under these names; the
# program (its defaults, its help, its messages), the desktop's launcher and the
# page take the names from here.
set(VELTOR_START_PATTERN PT1.BMP)
set(VELTOR_START_DEPTH_MAP TORUS.BMP)
set(VELTOR_START_COLOR_MAP KOR1.MAP)
set(VELTOR_START_MANUAL VELTOR.DOC)
set(VELTOR_START_UP_FILES ${VELTOR_START_PATTERN} ${VELTOR_START_DEPTH_MAP} ${VELTOR_START_COLOR_MAP}
    ${VELTOR_START_MANUAL})
