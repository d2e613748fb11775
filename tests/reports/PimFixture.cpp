/*
 * Gives each photo-matching test its own temporary home, a recorder that catches message boxes,
 * and a scripted library, picture reader and driver. It also writes a small photo file whose bytes
 * the scripted reader never reads. SetUp runs the base first so that tempPath points into the
 * fresh home. TearDown clears the three setters before it drops the recorder and the home.
 */
#include "PimFixture.h"

#include <QFile>

void PimFixture::SetUp()
{
    TempHomeTest::SetUp();
    ui = std::make_unique<tw::test::ScopedUserInterfaceRecorder>();
    // The recorder must exist by now, because installDoubles empties its messages.
    installDoubles();
    photo = tempPath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    if (file.open(QIODevice::WriteOnly))
        file.write("scripted: the reader does not look at the bytes");
}

void PimFixture::installDoubles()
{
    (*ui)->messages.clear();
    auto scriptedLibrary = std::make_unique<tw::test::TScriptedPimLibrary>();
    library = scriptedLibrary.get();
    setPimLibrary(std::move(scriptedLibrary));
    auto scriptedReader = std::make_unique<tw::test::TScriptedPictureReader>();
    reader = scriptedReader.get();
    reader->picture = tw::test::patternPicture(3, 2);
    setPimPictureReader(std::move(scriptedReader));
    driver = std::make_shared<tw::test::TScriptedDriver>();
    driver->pdf = tempPath(QStringLiteral("pim.pdf"));
    // Removing the PDF first means a test sees only a file written during its own run.
    QFile::remove(driver->pdf);
    setEpdiLoader(std::make_unique<tw::test::TScriptedEpdiLoader>(driver));
}

void PimFixture::TearDown()
{
    setPimLibrary(nullptr);
    setPimPictureReader(nullptr);
    setEpdiLoader(nullptr);
    ui.reset();
    TempHomeTest::TearDown();
}

QStringList PimFixture::messages() const
{
    QStringList texts;
    for (const auto &message : (*ui)->messages)
        texts << message.text;
    return texts;
}
