"""Builds the package `qelchrono` for pip: CMake builds the C++ libraries and
the extension module `qelchrono._core` (pybind11-dev, cmake and ninja from
Debian), and the wheel carries the module with the libraries it links
beside it, found through the module's $ORIGIN search path."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        match = re.search(r"project\(qelchrono VERSION ([0-9.]+)", cmake_lists.read())
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        stage = os.path.abspath(os.path.join(self.build_temp, "stage"))
        jobs = os.environ.get("JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DQELCHRONO_BUILD_TESTS=OFF", "-DQELCHRONO_PYTHON=ON",
                        f"-DPython_EXECUTABLE={sys.executable}", "-DQELCHRONO_PYTHON_RPATH=$ORIGIN",
                        f"-DCMAKE_INSTALL_PREFIX={stage}", "-DCMAKE_INSTALL_LIBDIR=lib"], check=True)
        subprocess.run(["cmake", "--build", build, "-j", jobs], check=True)
        shutil.rmtree(stage, ignore_errors=True)
        for component in ("Unspecified", "python"):
            subprocess.run(["cmake", "--install", build, "--component", component], check=True,
                           stdout=subprocess.DEVNULL)
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        module = glob.glob(os.path.join(stage, "lib", "python3", "dist-packages", "qelchrono", "_core*.so"))
        if len(module) != 1:
            raise RuntimeError(f"the CMake install left no single extension module: {module}")
        shutil.copy2(module[0], self.get_ext_fullpath(ext.name))
        # The shared libraries by their run-time names (libqelchrono.so.0 ...).
        for library in glob.glob(os.path.join(stage, "lib", "lib*.so.*")):
            if re.search(r"\.so\.[0-9]+$", library):
                shutil.copy2(library, target)


# The build's own folder, apart from the CMake build folders of scripts/build.
os.makedirs(os.path.join(ROOT, "build-python"), exist_ok=True)

setup(
    version=project_version(),
    packages=["qelchrono"],
    package_dir={"qelchrono": "python/qelchrono"},
    package_data={"qelchrono": ["*.pyi", "py.typed", "plugin_manifest.json"]},
    ext_modules=[CMakeExtension("qelchrono._core")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
