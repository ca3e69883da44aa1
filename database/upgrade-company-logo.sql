-- Brings a Quillbrook database made before the company's logo to the current schema: the column that
-- holds the logo. Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-company-logo.sql <database>
-- It adds only what is missing, so running it again changes nothing. The role's rights on the table
-- cover the new column.

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'COMPANY' AND rdb$field_name = 'LOGO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE company ADD logo BLOB SUB_TYPE TEXT';
END^
SET TERM ; ^
COMMIT;
